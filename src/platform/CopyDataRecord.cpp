/*
 * Encodes and decodes the records the set-up tool sends. Each record is identified by a kind
 * number and carries raw bytes. Kind 1 holds three little-endian 32-bit values at fixed offsets,
 * and kind 2 holds a strict dotted IPv4 text.
 */
#include "platform/CopyDataRecord.h"

#include <QtEndian>

namespace lk {

namespace {
qint32 ReadI32(QByteArrayView bytes, qsizetype offset) {
    // The caller must ensure that offset + 4 is within `bytes`; Decode checks the size before any
    // read.
    return qFromLittleEndian<qint32>(bytes.data() + offset);
}
void WriteI32(QByteArray& bytes, qsizetype offset, qint32 value) {
    qToLittleEndian<qint32>(value, bytes.data() + offset);
}
} // namespace

QByteArray CopyDataRecord::EncodeAlertLimits(qint32 groupCount, qint32 alertCount, bool clockSync) {
    QByteArray bytes(kAlertLimitsSize, '\0');
    WriteI32(bytes, kGroupCountOffset, groupCount);
    WriteI32(bytes, kAlertCountOffset, alertCount);
    WriteI32(bytes, kClockSyncOffset, clockSync ? 1 : 0);
    return bytes;
}

QByteArray CopyDataRecord::EncodeBindAddress(QByteArrayView addressText) {
    // An embedded NUL is refused because the decoder would cut the text at it.
    if (addressText.size() > kMaxAddressText || addressText.contains('\0'))
        return {};
    QByteArray bytes = addressText.toByteArray();
    bytes.append('\0');
    return bytes;
}

std::optional<quint32> CopyDataRecord::ParseDottedAddress(QByteArrayView text) {
    quint32 value = 0;
    int parts = 0;
    qsizetype i = 0;
    while (parts < 4) {
        int digits = 0;
        quint32 part = 0;
        // Allowing a fourth digit to be read makes "1234" fail as a four-digit part instead of
        // stopping after "123".
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + quint32(text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || part > 255)
            return std::nullopt;
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    if (i != text.size())
        return std::nullopt;
    return value;
}

std::optional<CopyDataRecord> CopyDataRecord::Decode(int kind, QByteArrayView bytes) {
    switch (kind) {
    case int(Kind::DatabaseAndLinkChanged):
        return CopyDataRecord(Kind::DatabaseAndLinkChanged);
    case int(Kind::DatabaseChanged):
        return CopyDataRecord(Kind::DatabaseChanged);
    case int(Kind::AlertLimits): {
        if (bytes.size() < kAlertLimitsSize)
            return std::nullopt;
        CopyDataRecord record(Kind::AlertLimits);
        // A group count of 0 or any negative value is raised to 5.
        record.groupCount_ = qMax(kMinimumCount, ReadI32(bytes, kGroupCountOffset));
        record.alertCount_ = qMax(kMinimumCount, ReadI32(bytes, kAlertCountOffset));
        record.clockSync_ = ReadI32(bytes, kClockSyncOffset) != 0;
        return record;
    }
    case int(Kind::BindAddress): {
        // Without a zero byte, the whole buffer is taken as the address text.
        qsizetype end = bytes.indexOf('\0');
        if (end < 0)
            end = bytes.size();
        if (end > kMaxAddressText)
            return std::nullopt;
        const QByteArrayView text = bytes.first(end);
        const std::optional<quint32> address = ParseDottedAddress(text);
        if (!address)
            return std::nullopt;
        CopyDataRecord record(Kind::BindAddress);
        record.addressText_ = text.toByteArray();
        record.address_ = *address;
        return record;
    }
    default:
        return std::nullopt;
    }
}

} // namespace lk
