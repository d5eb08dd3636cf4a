#pragma once
#include "logging/DbTarget.h"
#include "logging/LogWriteEngine.h"
#include "logging/LogWriteQueue.h"

#include <QDeadlineTimer>
#include <QObject>
#include <memory>

class QThread;

namespace lk {

// All work on one log database, on a thread of its own with its own connection: the system
// log rows, the archived alerts and the start-up reads. Every call returns at once; nothing
// here waits for the database except WaitStopped, which waits at most until its deadline.
class LogDatabaseWorker : public QObject {
    Q_OBJECT
public:
    using Counts = LogWriteQueue::Counts;

    LogDatabaseWorker(DbTarget target, LogWorkerOptions options, QObject* parent = nullptr);
    // Gives a running worker kStopWait to end; a thread still held by the database client
    // after that is left to the ending process.
    ~LogDatabaseWorker() override;

    static constexpr int kStopWaitMs = 10000;

    const DbTarget& Target() const { return target_; }
    const LogWorkerOptions& Options() const { return options_; }

    void Start();
    // False when the row is not queued: past the limit (counted), the archive is off, or the
    // worker is ending.
    bool PostSysLog(SysLogRecord record);
    bool PostAlert(ArchivedAlert alert);
    // The start-up rows of the system log view (SysLogTable::StartupRange of `today`), handed
    // to `onRow` on the main thread oldest first, then `onDone`; while the database is down,
    // or the read fails, only `onDone`. Nothing arrives once `context` is gone.
    void ReadStartup(QDate today, QObject* context, std::function<void(const SysLogRow&)> onRow,
                     std::function<void()> onDone);

    Counts GetCounts() const { return queue_->GetCounts(); }

    // Asks the worker to write what it holds and end; returns at once. A database that is down
    // gets one more attempt, then what it holds is given up (counted as lost).
    void RequestFinish();
    // Waits until the worker has ended or the deadline passes; true when it has ended.
    bool WaitStopped(QDeadlineTimer deadline);
    bool IsStopped() const;

signals:
    void reachabilityChanged(bool reachable);

private:
    void Wake();

    DbTarget target_;
    LogWorkerOptions options_;
    std::shared_ptr<LogWriteQueue> queue_;
    QThread* thread_;
    LogWriteEngine* engine_;
    bool started_ = false;
    bool finishing_ = false;
};

} // namespace lk
