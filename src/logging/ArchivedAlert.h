#pragma once
#include <QByteArray>
#include <QtGlobal>

namespace lk {

// One received alert as it waits for the archive: the values of the decoded record copied
// as they came (texts as their GBK bytes, addresses in network byte order, the raw data still
// in Base64), so that taking it costs the receiving thread little. The archive's own thread
// turns it into the table's columns.
struct ArchivedAlert {
    qint64 receivedMs = 0; // the console's clock when it arrived, milliseconds since 1970 UTC
    quint32 logDate = 0;   // the detector's wall-clock seconds
    quint32 detector = 0;
    qint32 detectorType = 0;
    quint32 ruleId = 0;
    quint32 groups = 0;
    quint32 actions = 0;
    quint32 actionState = 0;
    quint32 count = 0;
    quint32 src = 0;
    quint16 srcPort = 0;
    quint32 dst = 0;
    quint16 dstPort = 0;
    bool filtered = false;
    QByteArray event;
    QByteArray srcMac;
    QByteArray dstMac;
    QByteArray rawBase64;
};

} // namespace lk
