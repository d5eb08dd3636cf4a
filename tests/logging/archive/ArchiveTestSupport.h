/*
 * Builds alert bodies in the detectors' text form for the archive tests: one "Key:value\r\n" line
 * per field in a fixed key order, then a blank line. A third helper turns UTF-16 literals into GBK
 * bytes.
 */
#pragma once
#include "LogDbTestSupport.h"
#include "public/GbkText.h"

#include <QByteArray>
#include <QList>

namespace lk::test {

// A network detector's alert body with the sixteen values given.
inline QByteArray NetworkAlertBody(const QList<QByteArray>& values) {
    // Each key is paired with the value at the same index. values.value(i, "0") fills any missing
    // value with "0", so a list of three values still yields all sixteen lines. Values past the
    // sixteenth are ignored.
    static const char* const keys[] = {"Actions", "ActionState", "SrcIP",     "SrcPort",
                                       "DestIP",  "DestPort",    "SrcMac",    "DestMac",
                                       "Groups",  "RuleID",      "LastTimes", "LogDate",
                                       "Msel",    "RawLen",      "RawInfo",   "Msg"};
    QByteArray body;
    for (int i = 0; i < 16; ++i)
        body += QByteArray(keys[i]) + ':' + values.value(i, "0") + "\r\n";
    // The extra "\r\n" makes the blank line that ends the body.
    return body + "\r\n";
}

// An intranet detector's nine-line alert body.
inline QByteArray IntranetAlertBody(const QList<QByteArray>& values) {
    // Same layout as the network body, with nine keys.
    static const char* const keys[] = {"Event",   "Class", "Time", "Host",    "Mac",
                                       "Actions", "Count", "Name", "Reserved"};
    QByteArray body;
    for (int i = 0; i < 9; ++i)
        body += QByteArray(keys[i]) + ':' + values.value(i, "0") + "\r\n";
    return body + "\r\n";
}

// Tests pass u"..." literals, which go through QString before ToGbk encodes them.
inline QByteArray Gbk(const char16_t* text) {
    return ToGbk(QString::fromUtf16(text));
}

} // namespace lk::test
