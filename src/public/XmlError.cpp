/*
 * Builds a parse or open failure and keeps a UTF-8 copy of the message for what().
 */
#include "public/XmlError.h"

#include <utility>

namespace lk {

XmlError::XmlError(QString message, qint64 line, qint64 column, qint64 offset)
    : line_(line), column_(column), offset_(offset), message_(std::move(message)),
      utf8_(message_.toStdString()) {}

} // namespace lk
