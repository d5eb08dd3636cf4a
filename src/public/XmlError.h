#pragma once
#include <QString>
#include <QtGlobal>
#include <exception>
#include <string>

namespace lk {

// A failure of the XML readers: where it happened (line from 1, column from 0, byte offset,
// as the parser counts them; 0 when not known) and the text to show.
class XmlError : public std::exception {
public:
    XmlError() = default;
    explicit XmlError(QString message, qint64 line = 0, qint64 column = 0, qint64 offset = 0);

    qint64 Line() const { return line_; }
    qint64 Column() const { return column_; }
    qint64 Offset() const { return offset_; }
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    qint64 line_ = 0;
    qint64 column_ = 0;
    qint64 offset_ = 0;
    QString message_;
    std::string utf8_;
};

} // namespace lk
