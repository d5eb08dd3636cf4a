/*
 * Converts between QString and GBK bytes through per-thread Qt converters. It also cuts GBK byte
 * strings at character boundaries by stepping over lead bytes.
 */
#include "public/GbkText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace lk {

namespace {

// Converters keep state and are not thread safe: one stateless pair per thread.
QStringEncoder& Encoder() {
    // thread_local gives each thread its own converter, built on that thread's first use.
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

QStringDecoder& Decoder() {
    thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder;
}

bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

QByteArray ToGbk(const QString& text) {
    return Encoder().encode(text);
}

QString FromGbk(QByteArrayView bytes) {
    return Decoder().decode(bytes);
}

qsizetype GbkPrefixLength(QByteArrayView bytes, qsizetype maxBytes) {
    // A negative maxBytes counts as 0, and the limit never exceeds the data.
    const qsizetype limit = std::min(bytes.size(), std::max<qsizetype>(maxBytes, 0));
    qsizetype i = 0;
    while (i < limit) {
        // A byte 81-FE starts a two-byte character. For bytes 41 B0 A1 with maxBytes 2, the loop
        // takes 41, then stops because B0 A1 would end at 3, so the result is 1.
        const qsizetype step = IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

QByteArray ToGbkBounded(const QString& text, qsizetype maxBytes) {
    QByteArray bytes = ToGbk(text);
    // The whole text is converted first, then cut at a character boundary.
    bytes.truncate(GbkPrefixLength(bytes, maxBytes));
    return bytes;
}

QByteArray GbkToUtf8(const QByteArray& bytes) {
    // Text whose bytes are all below 0x80 is returned unchanged without any conversion.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return FromGbk(bytes).toUtf8();
    return bytes;
}

} // namespace lk
