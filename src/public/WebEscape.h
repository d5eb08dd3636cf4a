#pragma once
#include <QString>
#include <QStringView>

namespace lk {

// Escaping of outside text for the places of a generated web page. Each function covers one
// context; text that passes through two contexts (a script string inside an attribute) is
// escaped for the inner one first, then for the outer one.

// HTML text and quoted attribute values: "&", "<", ">", the double quote and the apostrophe
// become character references.
QString EscapeHtml(QStringView text);

// The inside of a JavaScript string literal (either quote): every character that could end
// the string, the script element or the attribute around it (quotes, backslash, "<", ">",
// "&", "/", "=", line breaks and other control characters, U+2028/U+2029) becomes a \uXXXX
// escape; everything else stays.
QString EscapeJsString(QStringView text);

} // namespace lk
