#pragma once
#include <QByteArray>
#include <QByteArrayView>

namespace lk {

// Base64 with the standard alphabet ("A-Z a-z 0-9 + /"), "=" fill characters, no line breaks.

// Length of the encoded form of `n` bytes.
constexpr qsizetype Base64EncodedSize(qsizetype n) {
    return (n + 2) / 3 * 4;
}

QByteArray Base64Encode(QByteArrayView data);

// Decodes up to the first "=" or the end of the text. Characters outside the alphabet (line
// breaks, blanks, anything else) are skipped, not treated as errors. A trailing group of a
// single character carries fewer than 8 bits and yields nothing.
QByteArray Base64Decode(QByteArrayView text);

} // namespace lk
