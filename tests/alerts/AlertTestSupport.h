#pragma once
#include "alerts/AlertRecord.h"
#include "messaging/Addresses.h"

#include <QByteArray>
#include <QList>
#include <string>

namespace lk::test {

inline quint32 Net(const char* dotted) {
    return NetFromDotted(QString::fromLatin1(dotted));
}

// A network detector's alert body with the sixteen values given (missing ones: "0").
inline QByteArray AlertBody(const QList<QByteArray>& values) {
    static const char* const keys[] = {"Actions", "ActionState", "SrcIP",     "SrcPort",
                                       "DestIP",  "DestPort",    "SrcMac",    "DestMac",
                                       "Groups",  "RuleID",      "LastTimes", "LogDate",
                                       "Msel",    "RawLen",      "RawInfo",   "Msg"};
    QByteArray body;
    for (int i = 0; i < 16; ++i) {
        body += keys[i];
        body += ':';
        body += i < values.size() ? values[i] : QByteArray("0");
        body += "\r\n";
    }
    return body + "\r\n";
}

// One alert as the board's intake receives it; the texts live as long as the object.
struct TestAlert {
    quint32 groups = 0x3;
    const char* src = "10.0.0.1";
    const char* dst = "192.168.1.2";
    const char* detector = "10.10.0.1";
    quint32 ruleId = 500;
    std::string msg = "probe";
    qint64 ageSeconds = 0; // how long before the reference time the event happened
    quint32 actions = 0x20001;
    quint32 lastTimes = 1;
};

} // namespace lk::test
