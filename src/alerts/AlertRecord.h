#pragma once
#include "messaging/ValueSplitter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <string_view>

namespace lk {

// Bits of an alert's response actions that the console itself acts on.
namespace AlertAction {
inline constexpr quint32 Beep = 0x40;
inline constexpr quint32 ShowOnConsole = 0x20000;
} // namespace AlertAction

// How dangerous an event is: the severity bits of its classification.
enum class Severity { Unknown = 0, Low = 1, Medium = 2, High = 3 };

// Bits and fields of an alert's classification.
namespace AlertGroups {
inline constexpr quint32 SeverityMask = 0x3;
inline constexpr quint32 PopularityMask = 0xC;
inline constexpr quint32 AttackClassMask = 0x70;
inline constexpr quint32 Intranet = 0x4000;
inline Severity SeverityOf(quint32 g) {
    return Severity(g & SeverityMask);
}
inline quint32 ServiceCode(quint32 g) {
    return (g >> 20) & 0x3F;
}
} // namespace AlertGroups

// One decoded alert. Addresses are in network byte order. The text fields point into the
// decoder's value slots: they are valid until the decoder handles its next body, so whoever
// keeps one copies it.
struct AlertRecord {
    quint32 Actions = 0;
    quint32 ActionState = 0;
    quint32 SrcIP = 0;
    quint16 SrcPort = 0;
    quint32 DestIP = 0;
    quint16 DestPort = 0;
    std::string_view SrcMac;
    std::string_view DestMac;
    quint32 Groups = 0;
    quint32 RuleID = 0;
    quint32 LastTimes = 0;
    quint32 LogDate = 0;
    quint16 Msel = 0;
    quint16 RawLen = 0;
    std::string_view RawInfo;
    std::string_view Msg;
};

// Where an alert came from: the detector's address (network byte order) and the message type.
struct AlertOrigin {
    quint32 LogHost = 0;
    quint32 type = 1;
};

// One row of the alert window, as values: the tree makes its texts when it shows them.
// Addresses are in network byte order.
struct AlertRow {
    quint32 LogDate = 0; // the event time, as AlertTime reads it
    QString Msg;         // the event name
    quint32 SrcIP = 0;
    quint32 DestIP = 0;
    quint32 LogHost = 0; // the detector
    quint32 SequenceNumber = 0;
    quint32 type = 1;
    quint32 Groups = 0;
    quint32 RuleID = 0;
};

// The stored form of one shown alert, found again by its sequence number.
struct StoredAlert {
    quint32 SequenceNumber = 0;
    quint32 type = 0;
    quint32 SrcIP = 0;  // network byte order
    quint32 DestIP = 0; // network byte order
    QByteArray body;    // the whole alert body as received
};

// Decodes alert bodies into records. One decoder serves one stream of messages; the record it
// returns refers to its value slots.
class AlertDecoder {
public:
    // The 16-line body of a network detector. Throws MessageError ("解码头部错误") when a
    // value is 520 bytes or longer; missing lines leave empty texts and zero numbers.
    const AlertRecord& DecodeAlert(const QByteArray& body);
    // The 9-line body of an intranet detector: event, classification, time, host address
    // (dotted text), host MAC, response actions, repeat count, event name, reserved. The host is
    // the alert's source; there is no destination.
    const AlertRecord& DecodeIntranetAlert(const QByteArray& body);

private:
    BodyValues values_;
    AlertRecord record_;
};

// The 16-line body that carries the same fields as `record` (the stored form of an intranet
// alert, so that every stored body reads back the same way).
QByteArray NetworkAlertBody(const AlertRecord& record);

// The calendar time of an event: the seconds broken down without any time-zone shift.
QDateTime AlertTime(quint32 logDate);
// The console's date-time text of that time ("yyyy-m-d H:mm:ss").
QString AlertTimeText(quint32 logDate);

// The display row and the stored record of an alert (the sequence number is given later).
AlertRow MakeDrawData(const AlertRecord& record, const AlertOrigin& origin);
StoredAlert MakeMemLogData(const AlertRecord& record, const AlertOrigin& origin,
                           QByteArrayView body);

// Dotted text of an address in network byte order; the fast path of the alert intake.
QString DottedNet(quint32 net);
// A dotted text back to an address in network byte order; 0 when it is no address.
quint32 NetFromDotted(const QString& text);

} // namespace lk
