/*
 * Reads the system log rows for the start-up view on a worker thread and posts them one at a time
 * to the context object's thread, followed by a completion call. Each reader opens its own
 * uniquely named connection and removes it after the read. SysLogStartup owns the readers, frees
 * finished ones when it starts another, and waits for all of them when destroyed.
 */
#include "logging/StartupLogReader.h"

#include <QSqlDatabase>
#include <atomic>

namespace lk {

StartupLogReader::StartupLogReader(DbTarget target, QDate today, QObject* context, RowHandler onRow,
                                 DoneHandler onDone)
    : target_(std::move(target)), today_(today), context_(context), onRow_(std::move(onRow)),
      onDone_(std::move(onDone)) {}

StartupLogReader::~StartupLogReader() {
    requestInterruption();
    wait();
}

void StartupLogReader::run() {
    static std::atomic<int> counter{0};
    // The counter gives each reader thread its own connection name, since Qt keeps connections by
    // name.
    const QString name = QStringLiteral("lk_syslog_reader_%1").arg(++counter);
    QList<SysLogRow> rows;
    bool ok = false;
    {
        QSqlDatabase db = target_.AddConnection(name);
        if (db.open()) {
            const auto [from, to] = SysLogTable::StartupRange(today_);
            ok = SysLogTable::ReadRange(db, target_.kind, from, to, rows);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // When the open or the read fails, neither handler runs.
    if (!ok)
        return;
    for (const SysLogRow& row : rows) {
        // The loop stops early when interruption is requested or the context is gone. Queued calls
        // are also dropped if the context dies before they run.
        if (isInterruptionRequested() || !context_)
            return;
        QMetaObject::invokeMethod(
            context_.data(), [handler = onRow_, row] { handler(row); }, Qt::QueuedConnection);
    }
    if (context_)
        QMetaObject::invokeMethod(
            context_.data(), [handler = onDone_] { handler(); }, Qt::QueuedConnection);
}

SysLogStartup::~SysLogStartup() {
    WaitAll();
}

void SysLogStartup::Start(const DbTarget& target, QObject* context,
                          StartupLogReader::RowHandler onRow, StartupLogReader::DoneHandler onDone) {
    // Finished readers are freed here, so the list keeps only readers that may still be running.
    std::erase_if(workers_, [](const auto& w) { return w->isFinished(); });
    workers_.push_back(std::make_unique<StartupLogReader>(target, QDate::currentDate(), context,
                                                         std::move(onRow), std::move(onDone)));
    workers_.back()->start();
}

void SysLogStartup::WaitAll() {
    for (auto& w : workers_)
        w->wait();
    workers_.clear();
}

} // namespace lk
