#pragma once
#include "logging/AlertArchiveTable.h"
#include "logging/DbTarget.h"
#include "logging/LogWriteQueue.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace lk {

// How a log database worker behaves; the defaults are the console's.
struct LogWorkerOptions {
    qsizetype sysLogLimit = 10000;        // system log rows waiting at most
    qsizetype alertLimit = 100000;        // alerts waiting at most
    bool archive = false;                 // keep the "alerts" table (create, sweep)
    QString consoleAddress;               // the "console" column of archived alerts
    int retentionDays = 0;                // archived alerts older than this go; 0: never
    qsizetype rowsPerTransaction = 20000; // of each kind at most
    int sweepBatch = 500;                 // rows deleted by one retention statement
    std::chrono::milliseconds sweepInterval = std::chrono::hours(1);
    std::chrono::milliseconds firstRetry = std::chrono::seconds(1); // doubling after each failure
    std::chrono::milliseconds maxRetry = std::chrono::seconds(30);
    int sqliteBusyMs = 2000; // how long SQLite waits for another writer's lock
};

// The log database's own thread: one connection, opened and reopened there; rows taken from
// the queue in transactions of many, in their order. While the database cannot be reached
// the rows wait and the connection is tried again with back-off; the state is reported once
// per change. Rows the database refuses while it answers are written one by one, and the ones
// it still refuses are counted and left out, so one bad row never holds the rest back.
//
// Each transaction also moves this writer's mark in the table "log_writers": when a commit's
// answer is lost with the connection, the mark tells after reconnecting whether it was done,
// so no row is written twice.
//
// Lives in the worker thread; only the queued calls Begin, Drain and Finish come from outside.
class LogWriteEngine : public QObject {
    Q_OBJECT
public:
    LogWriteEngine(DbTarget target, LogWorkerOptions options, std::shared_ptr<LogWriteQueue> queue,
                   QObject* delivery);
    ~LogWriteEngine() override;

    void Begin();  // the thread started
    void Drain();  // rows or reads were queued
    void Finish(); // write what is queued, then stop; give up when the database is down

signals:
    void reachabilityChanged(bool reachable);

private:
    bool Open();
    bool EnsureTables(QSqlDatabase& db);
    void Close();
    bool Ping();
    bool IsOutage(const QSqlError& error) const;
    bool WriteRound(const SysLogRecord* sysLog, qsizetype sysCount, const ArchivedAlert* alerts,
                    qsizetype alertCount);
    bool WriteHeld();
    bool WriteOneByOne();
    bool ResolveLostCommit();
    void RunReads(bool connected);
    void SweepStep();
    void Outage();
    void SetReachable(bool reachable);
    void ScheduleDrain();
    void Stop(qint64 lost);

    DbTarget target_;
    LogWorkerOptions options_;
    std::shared_ptr<LogWriteQueue> queue_;
    QObject* delivery_; // start-up rows are handed to the main thread through this object
    QString name_;      // the Qt connection
    QString writerId_;  // this writer's row in "log_writers"
    bool open_ = false;
    bool finishing_ = false;
    bool stopped_ = false;
    bool drainQueued_ = false;
    std::optional<bool> reachable_;
    std::chrono::milliseconds retryDelay_;
    QTimer* retryTimer_ = nullptr;
    QTimer* sweepTimer_ = nullptr;
    bool sweepDue_ = false;
    qint64 round_ = 0;            // transactions this writer has committed or tried
    bool commitUnknown_ = false;  // the last commit's answer was lost
    qsizetype unknownSysLog_ = 0; // its rows: the first ones held of each kind
    qsizetype unknownAlerts_ = 0;
    bool connectFailed_ = false; // the server did not take the connection at the last attempt
    QSqlError error_;
    std::unique_ptr<AlertArchiveWriter> alertWriter_;
    std::unique_ptr<QSqlQuery> sysLogInsert_;
    QList<SysLogRecord> heldSysLog_; // taken from the queue, not yet written
    std::vector<ArchivedAlert> heldAlerts_;
};

} // namespace lk
