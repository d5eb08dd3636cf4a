#pragma once
#include "tallyglass/QueryWorker.h"

#include <QObject>
#include <QThread>

namespace tallyglass {

// The GUI side of the query worker: owns its thread, hands requests over as queued calls and
// gives each an id. The worker's signals carry the ids back; connect to Worker().
class QueryRunner : public QObject {
    Q_OBJECT
public:
    explicit QueryRunner(const QString& appPath, QObject* parent = nullptr);
    // Drops what is queued, interrupts what runs and waits for the thread to end.
    ~QueryRunner() override;

    quint64 Page(const AlertFilter& filter, const PageRequest& request);
    quint64 Summary(const AlertFilter& filter);
    quint64 Detail(qint64 alertId);
    quint64 Export(const AlertFilter& filter, const QString& path);
    quint64 SysLog(const SysLogFilter& filter, int offset, int limit);
    void Cancel(quint64 id);

    QueryWorker* Worker() const { return worker_; }

private:
    template <typename Call> quint64 Post(Call call);

    QThread thread_;
    QueryWorker* worker_; // lives on thread_, deleted there when it ends
    quint64 lastId_ = 0;
};

} // namespace tallyglass
