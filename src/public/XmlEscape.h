#pragma once
#include <QByteArray>
#include <QString>

namespace lk {

// Replace the double quote, ampersand, less-than and greater-than signs by "&quot;", "&amp;",
// "&lt;" and "&gt;" in place. Every other character (the apostrophe included) stays as it is.
void EscapeXmlText(QByteArray& text); // 8-bit text
void EscapeXmlWide(QString& text);

} // namespace lk
