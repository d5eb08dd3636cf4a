/*
 * Decodes alert bodies into the decoder's reused record, writes a record back out in the 16-line
 * stored form, and formats times and addresses for display. Decoding splits a body into numbered
 * value slots and reads each slot by its line position. Text fields become views into those slots,
 * so they change on the next decode. The display helpers write characters straight into a
 * preallocated QString and then truncate it to the written length.
 */
#include "alerts/AlertRecord.h"

#include "messaging/Addresses.h"
#include "messaging/MessageTypes.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"

#include <QDate>

namespace lk {

namespace {

// Line positions of the network detector's alert body.
enum NetworkLine {
    // Positions count from zero in body order. NetworkAlertBody writes its keys in this same
    // order, so the two must change together.
    kActions,
    kActionState,
    kSrcIP,
    kSrcPort,
    kDestIP,
    kDestPort,
    kSrcMac,
    kDestMac,
    kGroups,
    kRuleID,
    kLastTimes,
    kLogDate,
    kMsel,
    kRawLen,
    kRawInfo,
    kMsg,
};

// Line positions of the intranet detector's alert body.
enum IntranetLine {
    // The ninth, reserved line of the intranet body has no position and is never read.
    kInEvent,
    kInGroups,
    kInTime,
    kInHost,
    kInMac,
    kInActions,
    kInCount,
    kInMsg,
};
// Host address and MAC texts are cut to 15 bytes, which is the length of the longest dotted
// address, 255.255.255.255.
constexpr size_t kIntranetShortText = 15;
// Byte budget handed to GbkPrefixLength; its result bounds the event name.
constexpr size_t kIntranetNameBytes = 255;

// substr clamps, so a value shorter than maxBytes comes back whole. The view points into `value`
// and lives only as long as it does.
std::string_view Bounded(const std::string& value, size_t maxBytes) {
    return std::string_view(value).substr(0, maxBytes);
}

// Recurses on the higher digits first, so 2024 writes 2, 0, 2, 4 and zero writes a single '0'. The
// caller must leave room in the buffer.
void AppendDecimal(QChar*& out, unsigned v) {
    if (v >= 10)
        AppendDecimal(out, v / 10);
    *out++ = QChar(u'0' + v % 10);
}

// Always two digits, for values below 100: 7 becomes "07".
void AppendTwoDigits(QChar*& out, unsigned v) {
    *out++ = QChar(u'0' + v / 10);
    *out++ = QChar(u'0' + v % 10);
}

} // namespace

const AlertRecord& AlertDecoder::DecodeAlert(const QByteArray& body) {
    // Split refills the slots, so views from the previous decode no longer hold their old text.
    values_.Split(body.constData(), Body::Alert.lines, size_t(Body::Alert.limit));
    // No reset is needed here, because every field is assigned below.
    AlertRecord& r = record_;
    r.Actions = values_.Number(kActions);
    r.ActionState = values_.Number(kActionState);
    // Numbers arrive in host order. HostToNet stores them in network order, and NetworkAlertBody
    // converts them back.
    r.SrcIP = HostToNet(values_.Number(kSrcIP));
    // These casts keep the low 16 bits, so 70000 becomes 4464.
    r.SrcPort = quint16(values_.Number(kSrcPort));
    r.DestIP = HostToNet(values_.Number(kDestIP));
    r.DestPort = quint16(values_.Number(kDestPort));
    r.SrcMac = values_[kSrcMac];
    r.DestMac = values_[kDestMac];
    r.Groups = values_.Number(kGroups);
    r.RuleID = values_.Number(kRuleID);
    r.LastTimes = values_.Number(kLastTimes);
    r.LogDate = values_.Number(kLogDate);
    r.Msel = quint16(values_.Number(kMsel));
    r.RawLen = quint16(values_.Number(kRawLen));
    r.RawInfo = values_[kRawInfo];
    r.Msg = values_[kMsg];
    return r;
}

const AlertRecord& AlertDecoder::DecodeIntranetAlert(const QByteArray& body) {
    values_.Split(body.constData(), Body::IntranetAlert.lines, size_t(Body::IntranetAlert.limit));
    AlertRecord& r = record_;
    // The intranet body has no destination, ports or raw data. The reset keeps a previous alert's
    // values out of those fields.
    r = AlertRecord();
    r.RuleID = values_.Number(kInEvent);
    r.Groups = values_.Number(kInGroups);
    r.LogDate = values_.Number(kInTime);
    const std::string_view host = Bounded(values_[kInHost], kIntranetShortText);
    // Unparsable host text gives 0 through NetFromDotted.
    r.SrcIP = NetFromDotted(QString::fromLatin1(host.data(), qsizetype(host.size())));
    r.SrcMac = Bounded(values_[kInMac], kIntranetShortText);
    r.Actions = values_.Number(kInActions);
    r.LastTimes = values_.Number(kInCount);
    const std::string& name = values_[kInMsg];
    r.Msg = std::string_view(name).substr(
        0, size_t(GbkPrefixLength(QByteArrayView(name.data(), qsizetype(name.size())),
                                  kIntranetNameBytes)));
    return r;
}

// Writes "key:value" lines ending in CRLF, in NetworkLine order, so that a stored intranet alert
// reads back through DecodeAlert. Addresses are written as host-order decimals.
QByteArray NetworkAlertBody(const AlertRecord& r) {
    QByteArray b;
    auto line = [&b](const char* key, QByteArrayView value) {
        b += key;
        b += ':';
        b += value;
        b += "\r\n";
    };
    auto view = [](std::string_view s) { return QByteArrayView(s.data(), qsizetype(s.size())); };
    line("Actions", QByteArray::number(r.Actions));
    line("ActionState", QByteArray::number(r.ActionState));
    line("SrcIP", QByteArray::number(NetToHost(r.SrcIP)));
    line("SrcPort", QByteArray::number(r.SrcPort));
    line("DestIP", QByteArray::number(NetToHost(r.DestIP)));
    line("DestPort", QByteArray::number(r.DestPort));
    line("SrcMac", view(r.SrcMac));
    line("DestMac", view(r.DestMac));
    line("Groups", QByteArray::number(r.Groups));
    line("RuleID", QByteArray::number(r.RuleID));
    line("LastTimes", QByteArray::number(r.LastTimes));
    line("LogDate", QByteArray::number(r.LogDate));
    line("Msel", QByteArray::number(r.Msel));
    line("RawLen", QByteArray::number(r.RawLen));
    line("RawInfo", view(r.RawInfo));
    line("Msg", view(r.Msg));
    return b;
}

QDateTime AlertTime(quint32 logDate) {
    return WallClockFromSeconds(qint64(logDate));
}

QString AlertTimeText(quint32 logDate) {
    // Broken down by hand: this runs for every alert shown.
    const qint64 days = qint64(logDate) / 86400;
    const unsigned secs = unsigned(logDate % 86400);
    const QDate date = QDate(1970, 1, 1).addDays(days);
    // The text needs at most 19 characters, because quint32 seconds stay within four-digit years.
    QString text(24, Qt::Uninitialized);
    QChar* out = text.data();
    AppendDecimal(out, unsigned(date.year()));
    *out++ = u'-';
    AppendDecimal(out, unsigned(date.month()));
    *out++ = u'-';
    AppendDecimal(out, unsigned(date.day()));
    *out++ = u' ';
    // The hour has no leading zero, unlike the minutes and seconds.
    AppendDecimal(out, secs / 3600);
    *out++ = u':';
    AppendTwoDigits(out, secs / 60 % 60);
    *out++ = u':';
    AppendTwoDigits(out, secs % 60);
    text.truncate(out - text.constData());
    return text;
}

QString DottedNet(quint32 net) {
    const quint32 host = NetToHost(net);
    // Fifteen characters hold the longest form, 255.255.255.255.
    QString text(15, Qt::Uninitialized);
    QChar* out = text.data();
    // Octets are written from the most significant byte down: host 0xC0A80001 gives 192.168.0.1.
    for (int shift = 24; shift >= 0; shift -= 8) {
        AppendDecimal(out, (host >> shift) & 0xFF);
        if (shift)
            *out++ = u'.';
    }
    text.truncate(out - text.constData());
    return text;
}

quint32 NetFromDotted(const QString& text) {
    const std::optional<quint32> host = HostFromDotted(text);
    return host ? HostToNet(*host) : 0;
}

AlertRow MakeDrawData(const AlertRecord& r, const AlertOrigin& origin) {
    AlertRow row;
    row.LogDate = r.LogDate;
    // The GBK bytes are converted to a QString here, because the row outlives the decoder's slots.
    row.Msg = FromGbk(QByteArrayView(r.Msg.data(), qsizetype(r.Msg.size())));
    row.SrcIP = r.SrcIP;
    row.DestIP = r.DestIP;
    row.LogHost = origin.LogHost;
    row.type = origin.type;
    row.Groups = r.Groups;
    row.RuleID = r.RuleID;
    return row;
}

StoredAlert MakeMemLogData(const AlertRecord& r, const AlertOrigin& origin, QByteArrayView body) {
    // The sequence number stays 0 until it is assigned later, and the body is copied into the
    // stored record.
    return StoredAlert{0, origin.type, r.SrcIP, r.DestIP, body.toByteArray()};
}

} // namespace lk
