/*
 * Encodes bytes as standard Base64 with "=" padding and decodes such text back. Both directions
 * share one 64-character alphabet; decoding looks characters up in a 256-entry reverse table built
 * at compile time. Encoding fills a buffer sized exactly by Base64EncodedSize, while decoding
 * fills a buffer of the largest possible size and then truncates it.
 */
#include "public/Base64.h"

#include <array>

namespace lk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte outside the alphabet maps to -1, which the decoder skips, and each alphabet character
// maps to its index 0-63.
constexpr std::array<signed char, 256> MakeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kDecode = MakeDecodeTable();

} // namespace

QByteArray Base64Encode(QByteArrayView data) {
    QByteArray out(Base64EncodedSize(data.size()), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    char* o = out.data();
    qsizetype i = 0;
    // Three bytes make 24 bits, read as four 6-bit indices: "Man" (4D 61 6E) gives 0x4D616E, which
    // splits into 19, 22, 5 and 46, written as "TWFu".
    for (; i + 3 <= data.size(); i += 3) {
        const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
        *o++ = kAlphabet[(v >> 18) & 0x3F];
        *o++ = kAlphabet[(v >> 12) & 0x3F];
        *o++ = kAlphabet[(v >> 6) & 0x3F];
        *o++ = kAlphabet[v & 0x3F];
    }
    // One or two leftover bytes are zero-filled to 24 bits. One byte gives two characters plus
    // "==", and two bytes give three characters plus "=", so the output always fills the four
    // characters reserved for the tail.
    const qsizetype rest = data.size() - i;
    if (rest > 0) {
        const quint32 v = (quint32(in[i]) << 16) | (rest == 2 ? quint32(in[i + 1]) << 8 : 0u);
        *o++ = kAlphabet[(v >> 18) & 0x3F];
        *o++ = kAlphabet[(v >> 12) & 0x3F];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=';
        *o++ = '=';
    }
    return out;
}

QByteArray Base64Decode(QByteArrayView text) {
    // Written straight into a buffer of the largest size, then cut to what was decoded.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* o = out.data();
    quint32 bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        // Bytes with the high bit set are cast to unsigned char so that they index 128-255 and are
        // skipped like any other character outside the alphabet.
        const int v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0)
            continue;
        bits = (bits << 6) | quint32(v);
        if (++count == 4) {
            *o++ = char(bits >> 16);
            *o++ = char(bits >> 8);
            *o++ = char(bits);
            bits = 0;
            count = 0;
        }
    }
    // Two leftover characters carry 12 bits, giving one byte once the 4 low fill bits are dropped.
    // Three characters carry 18 bits, giving two bytes once 2 bits are dropped.
    if (count == 2) {
        *o++ = char(bits >> 4);
    } else if (count == 3) {
        *o++ = char(bits >> 10);
        *o++ = char(bits >> 2);
    }
    // The bytes written are counted by pointer difference; at most 3 per 4 characters plus 2 for a
    // tail, which stays within the reserved size.
    out.truncate(o - out.constData());
    return out;
}

} // namespace lk
