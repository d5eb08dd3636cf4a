#pragma once
#include <QString>
#include <exception>
#include <string>

namespace lk {

// Failures carry one text, shown to the operator or dropped with the message.
class TxException : public std::exception {
public:
    explicit TxException(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
    const QString& Text() const { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};

// Message codec failures.
class TxTOIException : public TxException {
public:
    using TxException::TxException;
};

// Connection, file and time-out failures.
class TxConException : public TxException {
public:
    using TxException::TxException;
};

} // namespace lk
