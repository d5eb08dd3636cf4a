/*
 * Escapes the four XML special characters in place, for 8-bit and UTF-16 text, through one
 * template. Text with nothing to replace is left untouched.
 */
#include "public/XmlEscape.h"

#include <utility>

namespace lk {

namespace {

const char* Entity(char c) {
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

const char* Entity(QChar c) {
    // Only units below 0x80 are narrowed, so a unit such as U+0126 is not cut down to '&'.
    return c.unicode() < 0x80 ? Entity(char(c.unicode())) : nullptr;
}

void AppendAscii(QByteArray& out, const char* s) {
    out.append(s);
}
void AppendAscii(QString& out, const char* s) {
    out.append(QLatin1StringView(s));
}

template <typename Text> void Escape(Text& text) {
    qsizetype i = 0;
    while (i < text.size() && !Entity(text[i]))
        ++i;
    if (i == text.size())
        return; // nothing to replace: leave the text (and its buffer) alone
    // Copies the clean prefix once; from the first special character on, each unit is appended or
    // replaced: "a<b" becomes "a&lt;b".
    Text out = text.left(i);
    out.reserve(text.size() + 16);
    for (; i < text.size(); ++i) {
        if (const char* entity = Entity(text[i]))
            AppendAscii(out, entity);
        else
            out.append(text[i]);
    }
    text = std::move(out);
}

} // namespace

void EscapeXmlText(QByteArray& text) {
    Escape(text);
}

void EscapeXmlWide(QString& text) {
    Escape(text);
}

} // namespace lk
