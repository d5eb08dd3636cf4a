#pragma once
#include "logging/LogDatabaseWorker.h"
#include "shell/SystemLogStore.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lk {

// The log database the console writes to, named by \etc\db.conf: its worker, shared by the
// main window's store, the audit module and the alert archive. The main window owns its store
// (OpenStore); when that store goes, its worker leaves with it and ends in the background
// after writing what it holds, so the audit module never writes through a writer the window
// has let go, and a worker opened after new database settings reaches everyone.
class LogDatabase : public QObject, public std::enable_shared_from_this<LogDatabase> {
    Q_OBJECT
public:
    // The time the queues get at exit.
    static constexpr std::chrono::seconds kExitDrain{10};

    // `options` for every worker opened (limits, the archive, the console's address).
    explicit LogDatabase(LogWorkerOptions options = {});
    ~LogDatabase() override;

    // Reads db.conf and starts the worker on the database it names, without waiting for that
    // database. False when the file names no usable database: then there is no writer.
    bool OpenAtStart(const QString& appPath);
    std::shared_ptr<LogDatabaseWorker> Current() const { return current_; }
    // The audit module's hook: source "审计系统"; false when there is no writer.
    bool WriteAudit(const SysLogEntry& entry);
    // The main window's openLogStore: the first call hands over the start-up worker (none when
    // it failed), every later call opens a new one from db.conf.
    std::unique_ptr<SystemLogStore> OpenStore(const QString& appPath);
    // Queues an alert for the archive; false when it is not queued (no writer, archive off,
    // queue full).
    bool PostAlert(ArchivedAlert alert);
    // The start-up read of the system log view through the current worker; nothing without one.
    void ReadStartup(QObject* context, std::function<void(const SysLogRow&)> onRow,
                     std::function<void()> onDone);

    // Whether the database answered at the last attempt; nothing before the first answer.
    std::optional<bool> Reachable() const { return reachable_; }
    // Rows left out past the queues' limits since the start, over every worker.
    qint64 AlertsDropped() const;
    qint64 SysLogDropped() const;

    // Exit: every worker writes what it holds until the deadline. True when all ended;
    // `unwritten` counts the rows given up or still waiting (also written to the debug log).
    bool Finish(QDeadlineTimer deadline, qint64* unwritten = nullptr);

signals:
    void reachabilityChanged(bool reachable);

private:
    class Store;
    std::shared_ptr<LogDatabaseWorker> StartWorker(const QString& appPath);
    void Retire();
    std::unique_ptr<SystemLogStore> StoreFor(std::shared_ptr<LogDatabaseWorker> worker);

    LogWorkerOptions options_;
    std::shared_ptr<LogDatabaseWorker> current_;
    std::vector<std::shared_ptr<LogDatabaseWorker>> retired_;
    qint64 alertsDroppedBefore_ = 0; // by workers that have ended
    qint64 sysLogDroppedBefore_ = 0;
    bool handedOver_ = false;
    bool finished_ = false;
    std::optional<bool> reachable_;
};

} // namespace lk
