#pragma once
#include <QString>
#include <exception>
#include <string>

namespace lk {

// Failures carry one text, shown to the operator or dropped with the message.
class ConsoleError : public std::exception {
public:
    explicit ConsoleError(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
    const QString& Text() const { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};

// Message codec failures.
class MessageError : public ConsoleError {
public:
    using ConsoleError::ConsoleError;
};

// Connection, file and time-out failures.
class ConnectionError : public ConsoleError {
public:
    using ConsoleError::ConsoleError;
};

} // namespace lk
