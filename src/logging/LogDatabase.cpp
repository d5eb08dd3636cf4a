/*
 * Owns the worker that writes system log entries and alerts to the log database, and replaces it
 * when the database is reopened. StartWorker reads db.conf and starts a worker, which is kept in
 * current_. Retire asks that worker to finish and moves it to retired_, where it drains on its
 * own. Store hands a worker to the system log and retires it when dropped, if it is still current.
 * Drop counts are summed over the current worker, the retired ones and those already removed, and
 * Finish waits for all of them.
 */
#include "logging/LogDatabase.h"

#include "logging/DbConf.h"
#include "platform/AppFile.h"
#include "platform/DebugLog.h"
#include "platform/InstallPaths.h"

#include <QDateTime>

namespace lk {

class LogDatabase::Store : public SystemLogStore {
public:
    Store(std::weak_ptr<LogDatabase> owner, std::shared_ptr<LogDatabaseWorker> worker)
        : owner_(std::move(owner)), worker_(std::move(worker)) {}
    ~Store() override {
        // Retires only while this store's worker is still current, so a store for a worker already
        // replaced cannot retire its successor. If the LogDatabase is gone, nothing is done.
        if (auto owner = owner_.lock(); owner && owner->current_ == worker_)
            owner->Retire();
    }
    bool Write(const SysLogEntry& entry) override {
        return worker_->PostSysLog(SysLogTable::RecordOf(entry, QDateTime::currentDateTime()));
    }

private:
    std::weak_ptr<LogDatabase> owner_;
    std::shared_ptr<LogDatabaseWorker> worker_;
};

LogDatabase::LogDatabase(LogWorkerOptions options) : options_(std::move(options)) {}

LogDatabase::~LogDatabase() {
    if (!finished_)
        Finish(QDeadlineTimer(kExitDrain));
}

std::shared_ptr<LogDatabaseWorker> LogDatabase::StartWorker(const QString& appPath) {
    const QString connection = DbConf::ConnectionString(AppFile(appPath, InstallPaths::kDbConf));
    const std::optional<DbTarget> target = DbTarget::Parse(connection, appPath);
    if (!target)
        return nullptr;
    auto worker = std::make_shared<LogDatabaseWorker>(*target, options_);
    connect(worker.get(), &LogDatabaseWorker::reachabilityChanged, this,
            [this, w = std::weak_ptr<LogDatabaseWorker>(worker)](bool reachable) {
                // A worker that was let go no longer speaks for the database.
                if (w.lock() != current_)
                    return;
                reachable_ = reachable;
                emit reachabilityChanged(reachable);
            });
    worker->Start();
    // Reachability is unknown until the new worker reports it.
    reachable_.reset();
    return worker;
}

bool LogDatabase::OpenAtStart(const QString& appPath) {
    if (current_)
        Retire();
    current_ = StartWorker(appPath);
    return current_ != nullptr;
}

bool LogDatabase::WriteAudit(const SysLogEntry& entry) {
    if (!current_)
        return false;
    // Works on a copy, so the caller's entry keeps its own source.
    SysLogEntry audit = entry;
    audit.source = QStringLiteral("审计系统");
    return current_->PostSysLog(SysLogTable::RecordOf(audit, QDateTime::currentDateTime()));
}

std::unique_ptr<SystemLogStore> LogDatabase::OpenStore(const QString& appPath) {
    // The first call hands over the worker that OpenAtStart started. Each later call retires it
    // and starts a fresh worker from db.conf.
    if (!handedOver_) {
        handedOver_ = true;
        return current_ ? StoreFor(current_) : nullptr;
    }
    if (current_)
        Retire();
    current_ = StartWorker(appPath);
    return current_ ? StoreFor(current_) : nullptr;
}

std::unique_ptr<SystemLogStore> LogDatabase::StoreFor(std::shared_ptr<LogDatabaseWorker> worker) {
    return std::make_unique<Store>(weak_from_this(), std::move(worker));
}

bool LogDatabase::PostAlert(ArchivedAlert alert) {
    return current_ && current_->PostAlert(std::move(alert));
}

void LogDatabase::ReadStartup(QObject* context, std::function<void(const SysLogRow&)> onRow,
                              std::function<void()> onDone) {
    if (current_)
        current_->ReadStartup(QDate::currentDate(), context, std::move(onRow), std::move(onDone));
}

void LogDatabase::Retire() {
    // Stopped workers are removed here. Their drop counts are first folded into the running
    // totals, so AlertsDropped and SysLogDropped keep them.
    std::erase_if(retired_, [this](const auto& w) {
        if (!w->IsStopped())
            return false;
        const LogDatabaseWorker::Counts c = w->GetCounts();
        alertsDroppedBefore_ += c.alertsDropped;
        sysLogDroppedBefore_ += c.sysLogDropped;
        return true;
    });
    // Callers make sure current_ is set. The worker stays in retired_ so that Finish can still
    // wait for it and count what it leaves.
    current_->RequestFinish();
    retired_.push_back(std::move(current_));
    current_.reset();
    reachable_.reset();
}

qint64 LogDatabase::AlertsDropped() const {
    qint64 n = alertsDroppedBefore_ + (current_ ? current_->GetCounts().alertsDropped : 0);
    for (const auto& w : retired_)
        n += w->GetCounts().alertsDropped;
    return n;
}

qint64 LogDatabase::SysLogDropped() const {
    qint64 n = sysLogDroppedBefore_ + (current_ ? current_->GetCounts().sysLogDropped : 0);
    for (const auto& w : retired_)
        n += w->GetCounts().sysLogDropped;
    return n;
}

bool LogDatabase::Finish(QDeadlineTimer deadline, qint64* unwritten) {
    // Set first so the destructor does not drain a second time.
    finished_ = true;
    if (current_)
        Retire();
    for (const auto& w : retired_)
        w->RequestFinish();
    bool allStopped = true;
    qint64 left = 0;
    for (const auto& w : retired_) {
        // All workers share the one deadline. For example, one worker that stopped with 2 lost and
        // one that timed out with 5 log entries and 10 alerts pending give 17 unwritten.
        const bool stopped = w->WaitStopped(deadline);
        const LogDatabaseWorker::Counts c = w->GetCounts();
        left += c.lost + (stopped ? 0 : c.sysLogPending + c.alertsPending);
        allStopped = allStopped && stopped;
    }
    if (left > 0)
        DebugLog::Write(QStringLiteral("退出时%1条日志记录没有写入数据库").arg(left));
    if (unwritten)
        *unwritten = left;
    return allStopped;
}

} // namespace lk
