/*
 * Builds the archive's queued form of each alert and posts it to the shared log database. Archived
 * copies the record's fields and the origin's log host unchanged and stores the four byte texts
 * through texts_, which lives across calls. Receive stamps the arrival time before posting.
 */
#include "app/AlertArchiveSink.h"

#include "logging/LogDatabase.h"

#include <QDateTime>

namespace lk {

ArchivedAlert AlertArchiveSink::Archived(const AlertRecord& r, const AlertOrigin& origin,
                                         int objectType, bool filtered, qint64 receivedMs) {
    ArchivedAlert a;
    a.receivedMs = receivedMs;
    a.logDate = r.LogDate;
    a.detector = origin.LogHost;
    a.detectorType = objectType;
    a.ruleId = r.RuleID;
    a.groups = r.Groups;
    a.actions = r.Actions;
    a.actionState = r.ActionState;
    a.count = r.LastTimes;
    a.src = r.SrcIP;
    a.srcPort = r.SrcPort;
    a.dst = r.DestIP;
    a.dstPort = r.DestPort;
    a.filtered = filtered;
    // The texts go as views over the record's buffers at their whole size; texts_ decides how they
    // are kept.
    texts_.SetTexts(a, QByteArrayView(r.Msg.data(), qsizetype(r.Msg.size())),
                    QByteArrayView(r.SrcMac.data(), qsizetype(r.SrcMac.size())),
                    QByteArrayView(r.DestMac.data(), qsizetype(r.DestMac.size())),
                    QByteArrayView(r.RawInfo.data(), qsizetype(r.RawInfo.size())));
    return a;
}

void AlertArchiveSink::Receive(const AlertRecord& record, const AlertOrigin& origin, int objectType,
                               bool filtered) {
    // The receive time comes from the console's clock here, separate from the record's own log
    // date.
    logs_->PostAlert(
        Archived(record, origin, objectType, filtered, QDateTime::currentMSecsSinceEpoch()));
}

} // namespace lk
