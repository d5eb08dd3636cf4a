#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace lk {

// What the parameter set-up tool tells the running console after it changed a setting. The
// console reads only the record kind and, for kind 1, the three 32-bit little-endian values
// at byte offsets 76, 80 and 84, and for kind 2 the address text; every other byte belongs
// to the tool.
class CopyDataRecord {
public:
    enum class Kind {
        DatabaseAndLinkChanged = 0, // reopen the system log store, reload, reconnect
        AlertLimits = 1,            // alert group count, alerts per group, clock sync
        BindAddress = 2,            // the console's own address
        DatabaseChanged = 3,        // reopen the system log store and reload
    };

    static constexpr qsizetype kGroupCountOffset = 76;
    static constexpr qsizetype kAlertCountOffset = 80;
    static constexpr qsizetype kClockSyncOffset = 84;
    static constexpr qsizetype kAlertLimitsSize = kClockSyncOffset + 4;
    static constexpr int kMinimumCount = 5;
    static constexpr qsizetype kMaxAddressText = 31;

    // Nothing for a kind outside 0..3, a kind-1 record shorter than 88 bytes, or a kind-2
    // text that is longer than 31 bytes or not a dotted IPv4 address.
    static std::optional<CopyDataRecord> Decode(int kind, QByteArrayView bytes);

    Kind GetKind() const { return kind_; }
    // Kind 1; counts below kMinimumCount are raised to it.
    int GroupCount() const { return groupCount_; }
    int AlertCount() const { return alertCount_; }
    bool ClockSync() const { return clockSync_; }
    // Kind 2: the text up to its first zero byte, and its value (first octet most
    // significant).
    const QByteArray& AddressText() const { return addressText_; }
    quint32 Address() const { return address_; }

    // The records the parameter set-up tool sends. Kinds 0 and 3 carry no bytes. Kind 1 is
    // kAlertLimitsSize bytes, zero but for the three values; kind 2 is the address text
    // followed by one zero byte (empty for a text longer than kMaxAddressText).
    static QByteArray EncodeAlertLimits(qint32 groupCount, qint32 alertCount, bool clockSync);
    static QByteArray EncodeBindAddress(QByteArrayView addressText);

    // Strict dotted form: four decimal parts of one to three digits, each at most 255.
    static std::optional<quint32> ParseDottedAddress(QByteArrayView text);

private:
    explicit CopyDataRecord(Kind kind) : kind_(kind) {}

    Kind kind_;
    int groupCount_ = 0;
    int alertCount_ = 0;
    bool clockSync_ = false;
    QByteArray addressText_;
    quint32 address_ = 0;
};

} // namespace lk
