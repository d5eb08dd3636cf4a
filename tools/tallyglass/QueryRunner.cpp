/*
 * Moves a QueryWorker onto its own thread and hands it each request as a queued call with a new
 * id. Replies arrive through the worker's signals, tagged with those ids. Cancelling calls the
 * worker directly instead of queueing the call.
 */
#include "tallyglass/QueryRunner.h"

namespace tallyglass {

QueryRunner::QueryRunner(const QString& appPath, QObject* parent)
    : QObject(parent), worker_(new QueryWorker(appPath)) {
    thread_.setObjectName(QStringLiteral("tallyglass-queries"));
    worker_->moveToThread(&thread_);
    // The worker is deleted on its own thread once the thread's event loop ends.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

QueryRunner::~QueryRunner() {
    worker_->CancelAll();
    thread_.quit();
    thread_.wait();
}

template <typename Call> quint64 QueryRunner::Post(Call call) {
    // Ids start at 1, so 0 never names a request.
    const quint64 id = ++lastId_;
    QueryWorker* worker = worker_;
    // The call and its arguments are captured by value; queued calls run on the worker's thread in
    // the order they were posted.
    QMetaObject::invokeMethod(
        worker_, [worker, id, call] { call(worker, id); }, Qt::QueuedConnection);
    return id;
}

quint64 QueryRunner::Page(const AlertFilter& filter, const PageRequest& request) {
    return Post([filter, request](QueryWorker* w, quint64 id) { w->Page(id, filter, request); });
}

quint64 QueryRunner::Summary(const AlertFilter& filter) {
    return Post([filter](QueryWorker* w, quint64 id) { w->Summary(id, filter); });
}

quint64 QueryRunner::Detail(qint64 alertId) {
    return Post([alertId](QueryWorker* w, quint64 id) { w->Detail(id, alertId); });
}

quint64 QueryRunner::Export(const AlertFilter& filter, const QString& path) {
    return Post([filter, path](QueryWorker* w, quint64 id) { w->Export(id, filter, path); });
}

quint64 QueryRunner::SysLog(const SysLogFilter& filter, int offset, int limit) {
    return Post([filter, offset, limit](QueryWorker* w, quint64 id) {
        w->SysLog(id, filter, offset, limit);
    });
}

void QueryRunner::Cancel(quint64 id) {
    // This is a direct call from the caller's thread, so it can reach a statement that is already
    // running.
    worker_->Cancel(id);
}

} // namespace tallyglass
