/*
 * Compares text case-insensitively, reads a leading decimal integer from UTF-16 or 8-bit text, and
 * cuts text without splitting a surrogate pair. Both integer readers share one template that
 * reaches each character through an accessor.
 */
#include "public/TextUtil.h"

namespace lk {

namespace {

bool IsBlank(char32_t c) {
    // Accepts the space and tab through carriage return (tab, line feed, vertical tab, form feed,
    // carriage return).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// `at(i)` gives the code of the i-th character of a text of n characters.
template <typename At> quint32 ParseLeading(qsizetype n, At at) {
    qsizetype i = 0;
    while (i < n && IsBlank(at(i)))
        ++i;
    bool negative = false;
    if (i < n && (at(i) == '-' || at(i) == '+')) {
        negative = at(i) == '-';
        ++i;
    }
    quint32 value = 0;
    for (; i < n && at(i) >= '0' && at(i) <= '9'; ++i)
        value = value * 10u + quint32(at(i) - '0');
    // Digits wrap modulo 2^32, and the sign is applied afterwards by unsigned negation: "  -12x"
    // gives 4294967284, which LeadingInt32 reads back as -12.
    return negative ? 0u - value : value;
}

} // namespace

bool SameText(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool SameText(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

quint32 LeadingUInt32(QStringView text) {
    return ParseLeading(text.size(), [text](qsizetype i) { return char32_t(text[i].unicode()); });
}

quint32 LeadingUInt32(QByteArrayView text) {
    // Each byte goes through unsigned char, so bytes 0x80 to 0xFF become codes 0x80 to 0xFF rather
    // than sign-extended values.
    return ParseLeading(
        text.size(), [text](qsizetype i) { return char32_t(static_cast<unsigned char>(text[i])); });
}

QString LeftWholeChars(const QString& text, qsizetype maxChars) {
    if (text.size() <= maxChars)
        return text;
    qsizetype n = maxChars;
    // If the cut would end on the first half of a pair, that half is dropped too: "ab" followed by
    // a surrogate pair, cut at 3, gives "ab".
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace lk
