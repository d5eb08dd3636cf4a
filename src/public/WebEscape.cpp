/*
 * Escapes text for HTML markup and for JavaScript string literals, each in one pass over the
 * UTF-16 units. Units that need no escape are copied as they are.
 */
#include "public/WebEscape.h"

namespace lk {

QString EscapeHtml(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString EscapeJsString(QStringView text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Units are tested one at a time, and neither half of a surrogate pair is in this set, so
        // pairs pass through unchanged.
        const bool special = u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || u == u'"' ||
                             u == u'\'' || u == u'\\' || u == u'<' || u == u'>' || u == u'&' ||
                             u == u'/' || u == u'=';
        if (!special) {
            out += c;
            continue;
        }
        out += u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QChar(kHex[(u >> shift) & 0xF]);
    }
    return out;
}

} // namespace lk
