#include "app/AlertArchiveSink.h"

#include "logging/LogDatabase.h"

#include <QDateTime>

namespace lk {

namespace {

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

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
    a.event = Bytes(r.Msg);
    a.srcMac = Bytes(r.SrcMac);
    a.dstMac = Bytes(r.DestMac);
    a.rawBase64 = Bytes(r.RawInfo);
    return a;
}

void AlertArchiveSink::Receive(const AlertRecord& record, const AlertOrigin& origin, int objectType,
                               bool filtered) {
    logs_->PostAlert(
        Archived(record, origin, objectType, filtered, QDateTime::currentMSecsSinceEpoch()));
}

} // namespace lk
