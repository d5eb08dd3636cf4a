/*
 * Owns one write engine and the thread it runs on. Posts from the owner's thread go into the queue
 * shared with the engine, and a queued Drain call reaches the engine only when the queue sets
 * `wake`. Rows posted before Start just wait, because the thread's start runs Begin, which drains
 * them. After RequestFinish every post and read is refused, and the engine ends its thread once it
 * has written or given up what it holds.
 */
#include "logging/LogDatabaseWorker.h"

#include <QCoreApplication>
#include <QThread>

namespace lk {

LogDatabaseWorker::LogDatabaseWorker(DbTarget target, LogWorkerOptions options, QObject* parent)
    : QObject(parent), target_(std::move(target)), options_(std::move(options)),
      queue_(std::make_shared<LogWriteQueue>(options_.sysLogLimit, options_.alertLimit)),
      thread_(new QThread),
      engine_(new LogWriteEngine(target_, options_, queue_, QCoreApplication::instance())) {
    thread_->setObjectName(QStringLiteral("log database"));
    engine_->moveToThread(thread_);
    connect(thread_, &QThread::started, engine_, &LogWriteEngine::Begin);
    // The engine lives on the worker thread, so it is removed only after that thread has ended.
    connect(thread_, &QThread::finished, engine_, &QObject::deleteLater);
    connect(engine_, &LogWriteEngine::reachabilityChanged, this,
            &LogDatabaseWorker::reachabilityChanged);
}

LogDatabaseWorker::~LogDatabaseWorker() {
    // Neither object has run, so both can be deleted here on the owner's thread.
    if (!started_) {
        delete engine_;
        delete thread_;
        return;
    }
    RequestFinish();
    if (!thread_->wait(QDeadlineTimer(kStopWaitMs))) {
        // Held inside the database client (a server that stopped answering mid-statement):
        // the thread and its engine are left to the ending process rather than destroyed
        // under it.
        disconnect(engine_, nullptr, this, nullptr);
        return;
    }
    // The thread has ended here, and its finished signal has already scheduled the engine's
    // deletion.
    delete thread_;
}

void LogDatabaseWorker::Start() {
    if (started_)
        return;
    started_ = true;
    thread_->start();
}

bool LogDatabaseWorker::PostSysLog(SysLogRecord record) {
    if (finishing_)
        return false;
    bool wake = false;
    const bool queued = queue_->PushSysLog(std::move(record), wake);
    if (wake)
        Wake();
    return queued;
}

bool LogDatabaseWorker::PostAlert(ArchivedAlert alert) {
    // Alerts are refused while the archive is off before they reach the queue, so they never take
    // up its space.
    if (finishing_ || !options_.archive)
        return false;
    bool wake = false;
    const bool queued = queue_->PushAlert(std::move(alert), wake);
    if (wake)
        Wake();
    return queued;
}

void LogDatabaseWorker::ReadStartup(QDate today, QObject* context,
                                    std::function<void(const SysLogRow&)> onRow,
                                    std::function<void()> onDone) {
    // A read asked for after finishing is dropped, and neither `onRow` nor `onDone` is ever
    // called.
    if (finishing_)
        return;
    bool wake = false;
    queue_->PushRead({today, context, std::move(onRow), std::move(onDone)}, wake);
    if (wake)
        Wake();
}

void LogDatabaseWorker::Wake() {
    // Before Start no call is queued; Begin's own Drain picks up whatever was queued by then.
    if (started_)
        QMetaObject::invokeMethod(engine_, &LogWriteEngine::Drain, Qt::QueuedConnection);
}

void LogDatabaseWorker::RequestFinish() {
    // A worker that never started is not marked as finishing, so it goes on accepting posts.
    if (finishing_ || !started_)
        return;
    finishing_ = true;
    QMetaObject::invokeMethod(engine_, &LogWriteEngine::Finish, Qt::QueuedConnection);
}

bool LogDatabaseWorker::WaitStopped(QDeadlineTimer deadline) {
    // A worker that never started counts as stopped at once.
    return !started_ || thread_->wait(deadline);
}

bool LogDatabaseWorker::IsStopped() const {
    return !started_ || thread_->isFinished();
}

} // namespace lk
