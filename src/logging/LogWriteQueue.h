#pragma once
#include "logging/ArchivedAlert.h"
#include "logging/SysLogTable.h"

#include <QDate>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

namespace lk {

// A read of the system log rows for the view at start: the rows go to `onRow`, oldest first,
// then `onDone` runs; both on the main thread, and only while `context` exists.
struct StartupRead {
    QDate today;
    QPointer<QObject> context;
    std::function<void(const SysLogRow& row)> onRow;
    std::function<void()> onDone;
};

// What the log database's thread has to do, handed over from any thread: system log rows
// and alerts in their order, each kind bounded, and the start-up reads. A row counts against
// its limit from the moment it is queued until it is written, refused or given up, so the
// limit covers what the worker holds as well. Rows past a limit are counted, not queued.
class LogWriteQueue {
public:
    struct Counts {
        qint64 sysLogWritten = 0;
        qint64 alertsWritten = 0;
        qint64 sysLogDropped = 0; // past the limit
        qint64 alertsDropped = 0;
        qint64 rejected = 0;      // refused by a database that was reachable
        qint64 lost = 0;          // given up when the work ended with the database down
        int attempts = 0;         // connection attempts that have ended
        qint64 sysLogPending = 0; // queued or being written
        qint64 alertsPending = 0;
    };

    LogWriteQueue(qsizetype sysLogLimit, qsizetype alertLimit);

    // Producers. `wake` is set when the consumer was idle and must be told; false when the row
    // was past its limit.
    bool PushSysLog(SysLogRecord record, bool& wake);
    bool PushAlert(ArchivedAlert alert, bool& wake);
    void PushRead(StartupRead read, bool& wake);

    // The consumer. Take* append up to `max` rows in their order; the rows stay pending
    // until Written, Rejected or GiveUp.
    void TakeSysLog(qsizetype max, QList<SysLogRecord>& out);
    void TakeAlerts(qsizetype max, std::vector<ArchivedAlert>& out);
    std::vector<StartupRead> TakeReads();
    void Written(qsizetype sysLog, qsizetype alerts);
    void Rejected(qsizetype sysLog, qsizetype alerts);
    // Drops every queued row and the given rows being written; returns how many rows that were.
    qint64 GiveUp(qsizetype sysLogHeld, qsizetype alertsHeld);
    // True, and the consumer counts as idle (the next push wakes it), when nothing is queued.
    bool Idle();
    void AttemptEnded();

    Counts GetCounts() const;

private:
    // Alerts wait in segments of this many: queuing one only moves it into room already there,
    // and the consumer takes whole segments and hands them back empty for reuse.
    static constexpr size_t kAlertSegment = 256;
    static constexpr size_t kSpareSegments = 64;
    using AlertSegment = std::vector<ArchivedAlert>;

    mutable QMutex mutex_;
    const qsizetype sysLogLimit_;
    const qsizetype alertLimit_;
    std::deque<SysLogRecord> sysLog_;
    std::deque<AlertSegment> alerts_;
    std::vector<AlertSegment> spareSegments_;
    std::vector<StartupRead> reads_;
    Counts counts_;
    bool awake_ = true; // the consumer starts by looking at the queue
};

} // namespace lk
