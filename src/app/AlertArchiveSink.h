#pragma once
#include "alerts/AlertSink.h"
#include "logging/ArchivedAlert.h"

#include <memory>

namespace lk {

class LogDatabase;

// The alert window's sink for the archive: copies each alert's values as they came (the texts
// into blocks shared by many alerts) and hands them to the log database's queue, which never
// waits. Every conversion to the table's columns happens on the archive's thread.
class AlertArchiveSink : public AlertSink {
public:
    explicit AlertArchiveSink(std::shared_ptr<LogDatabase> logs) : logs_(std::move(logs)) {}

    void Receive(const AlertRecord& record, const AlertOrigin& origin, int objectType,
                 bool filtered) override;

    // The queued form of an alert received at `receivedMs` (milliseconds since 1970 UTC).
    ArchivedAlert Archived(const AlertRecord& record, const AlertOrigin& origin, int objectType,
                           bool filtered, qint64 receivedMs);

private:
    std::shared_ptr<LogDatabase> logs_;
    ArchivedTextBlocks texts_;
};

} // namespace lk
