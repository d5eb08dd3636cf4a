#pragma once
#include "tallyglass/ArchiveReader.h"
#include "tallyglass/QueryInterrupt.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <mutex>

namespace tallyglass {

class ArchiveConnection;

// The analysis queries off the GUI thread: lives on a worker thread with a connection of its
// own, opened on first use and opened again after a failure. Each request carries an id;
// its answer comes back as a signal with that id. Requests run one after the other in the
// order they were queued.
class QueryWorker : public QObject {
    Q_OBJECT
public:
    explicit QueryWorker(QString appPath);
    ~QueryWorker() override;

    // On the worker's thread.
    void Page(quint64 id, const AlertFilter& filter, const PageRequest& request);
    void Summary(quint64 id, const AlertFilter& filter);
    void Detail(quint64 id, qint64 alertId);
    void Export(quint64 id, const AlertFilter& filter, const QString& path);
    void SysLog(quint64 id, const SysLogFilter& filter, int offset, int limit);

    // From any thread: a queued request is skipped, a running one is interrupted.
    void Cancel(quint64 id);
    // From any thread: everything queued or running is dropped; for the end of the program.
    void CancelAll();

signals:
    void pageReady(quint64 id, const QList<tallyglass::AlertListRow>& rows, bool more);
    void summaryReady(quint64 id, const tallyglass::AlertSummary& summary);
    // `found` false when no alert has that id (any more).
    void detailReady(quint64 id, const tallyglass::AlertDetail& detail, bool found);
    void exported(quint64 id, qint64 rows, const QString& path);
    void sysLogReady(quint64 id, const QList<tallyglass::SysLogListRow>& rows, bool more);
    // total 0: not known in advance.
    void progress(quint64 id, qint64 done, qint64 total);
    void failed(quint64 id, const QString& reason);
    void cancelled(quint64 id);

private:
    using Work = std::function<bool(ArchiveReader&)>;
    void Run(quint64 id, const char* table, const Work& work);
    bool Ready(const char* table, QString& problem);
    // A filter that cannot run is answered with its reason.
    bool Refused(quint64 id, const AlertFilter& filter);
    void CloseConnection();
    bool TakeCancelled(quint64 id);

    QString appPath_;
    std::unique_ptr<ArchiveConnection> connection_;
    QSet<QString> tablesSeen_;
    QueryInterrupt interrupt_;

    std::mutex mutex_; // guards the three below
    quint64 running_ = 0;
    QSet<quint64> cancelled_;
    bool stopping_ = false;
};

} // namespace tallyglass
