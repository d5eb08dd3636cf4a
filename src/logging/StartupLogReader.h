#pragma once
#include "logging/DbTarget.h"
#include "logging/SysLogTable.h"

#include <QDate>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

namespace lk {

// The start-up reader: on its own thread and its own connection, reads the system log rows of
// the last days (SysLogTable::StartupRange) and hands each to the main thread, oldest first,
// then reports that it is done. A failure ends it silently (nothing is handed over, no done).
// Every hand-over is a queued call on `context`; once the context is gone nothing arrives.
class StartupLogReader : public QThread {
public:
    using RowHandler = std::function<void(const SysLogRow& row)>;
    using DoneHandler = std::function<void()>;

    StartupLogReader(DbTarget target, QDate today, QObject* context, RowHandler onRow,
                    DoneHandler onDone);
    ~StartupLogReader() override;

protected:
    void run() override;

private:
    DbTarget target_;
    QDate today_;
    QPointer<QObject> context_;
    RowHandler onRow_;
    DoneHandler onDone_;
};

// Starts a reader each time the main window asks (start, reconnect, new database settings)
// and keeps the readers until they finish; destroying it waits for the ones still running.
class SysLogStartup {
public:
    ~SysLogStartup();
    void Start(const DbTarget& target, QObject* context, StartupLogReader::RowHandler onRow,
               StartupLogReader::DoneHandler onDone);
    // Waits for every running reader (tests).
    void WaitAll();

private:
    std::vector<std::unique_ptr<StartupLogReader>> workers_;
};

} // namespace lk
