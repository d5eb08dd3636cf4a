/*
 * Runs the archive queries on one connection of its own, one request at a time. Page, Summary,
 * Detail, Export and SysLog each hand Run a lambda that reads through an ArchiveReader and emits
 * its answer signal. Run checks for a cancellation, makes sure the connection and the table are
 * ready, runs the lambda, and turns a false result into a cancelled or failed signal. Cancel and
 * CancelAll may come from other threads: they share running_, cancelled_ and stopping_ with Run
 * under mutex_, and they interrupt the database only while the request they name is the running
 * one.
 */
#include "tallyglass/QueryWorker.h"

#include "logging/AlertArchiveSchema.h"
#include "tallyglass/ArchiveConnection.h"
#include "tallyglass/CsvWriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tallyglass {

namespace {

// The table Ready checks for before a system log request.
constexpr const char* kSysLogTable = "syslog";

} // namespace

QueryWorker::QueryWorker(QString appPath) : appPath_(std::move(appPath)) {}

QueryWorker::~QueryWorker() {
    // CloseConnection detaches the interrupt before the connection is released.
    CloseConnection();
}

// The table cache belongs to the connection it was checked on, so it is emptied with the
// connection and a new connection checks its tables again.
void QueryWorker::CloseConnection() {
    interrupt_.Detach();
    connection_.reset();
    tablesSeen_.clear();
}

// Opens the connection on first use, or again after CloseConnection, and attaches the interrupt to
// it. It also checks that `table` exists. On false, `problem` holds the operator's reason. A
// failed open also closes the connection, but a missing table leaves it open.
bool QueryWorker::Ready(const char* table, QString& problem) {
    if (!connection_ || !connection_->IsOpen()) {
        connection_ = std::make_unique<ArchiveConnection>(appPath_);
        if (!connection_->Open()) {
            problem = connection_->OperatorReason();
            CloseConnection();
            return false;
        }
        interrupt_.Attach(connection_->Database());
    }
    // Only tables that were found are remembered, so a missing table is looked for again on each
    // request.
    if (tablesSeen_.contains(QLatin1String(table)))
        return true;
    if (!connection_->HasTable(table)) {
        problem = connection_->OperatorReason();
        return false;
    }
    tablesSeen_.insert(QLatin1String(table));
    return true;
}

// Removing the id spends its mark, so the set does not keep ids whose answer is already given;
// stopping_ makes every id count as cancelled.
bool QueryWorker::TakeCancelled(quint64 id) {
    const std::lock_guard lock(mutex_);
    return cancelled_.remove(id) || stopping_;
}

void QueryWorker::Run(quint64 id, const char* table, const Work& work) {
    {
        const std::lock_guard lock(mutex_);
        // Requests run in the order of their ids: older cancellations are spent.
        for (auto it = cancelled_.begin(); it != cancelled_.end();)
            it = *it < id ? cancelled_.erase(it) : std::next(it);
        if (cancelled_.remove(id) || stopping_) {
            emit cancelled(id);
            return;
        }
        // Set under the lock so that a Cancel(id) from another thread sees this request as running
        // and interrupts it.
        running_ = id;
    }
    QString problem;
    bool ok = false;
    bool interrupted = false;
    if (Ready(table, problem)) {
        // A cancellation meant for the request before may still reach this one: an
        // interruption nobody asked for is run once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Each attempt reads through a fresh reader, so an interruption flag from the first
            // attempt does not carry over.
            ArchiveReader reader(connection_->Database(), connection_->Kind());
            ok = work(reader);
            // An interruption counts only when the work failed; a result that arrived despite it
            // stands.
            interrupted = !ok && reader.Interrupted();
            problem = reader.Error();
            if (ok || !interrupted)
                break;
            const std::lock_guard lock(mutex_);
            if (cancelled_.contains(id) || stopping_)
                break;
        }
        // An interruption leaves the connection open, because only the query stopped.
        if (!ok && !interrupted)
            CloseConnection(); // opened again by the next request
    }
    {
        const std::lock_guard lock(mutex_);
        // Cleared before answering, so a Cancel for this id that arrives late only marks the set
        // and cannot interrupt the request that runs next.
        running_ = 0;
    }
    // On success the work has already emitted its answer signal.
    if (ok)
        return;
    // A failure that was asked for, by this id or by CancelAll, is answered as cancelled. Any
    // other failure is answered with the reader's error or Ready's problem.
    if (TakeCancelled(id))
        emit cancelled(id);
    else
        emit failed(id, problem);
}

// A refused filter is answered at once, without opening the connection and without setting
// running_.
bool QueryWorker::Refused(quint64 id, const AlertFilter& filter) {
    const QString problem = filter.Problem();
    if (problem.isEmpty())
        return false;
    emit failed(id, problem);
    return true;
}

void QueryWorker::Page(quint64 id, const AlertFilter& filter, const PageRequest& request) {
    if (Refused(id, filter))
        return;
    // Run calls the lambda before it returns, so the by-reference capture reaches the arguments
    // and locals while they still live.
    Run(id, lk::AlertArchiveSchema::kTable, [&](ArchiveReader& reader) {
        QList<AlertListRow> rows;
        bool more = false;
        if (!reader.ReadPage(filter, request, rows, more))
            return false;
        emit pageReady(id, rows, more);
        return true;
    });
}

void QueryWorker::Summary(quint64 id, const AlertFilter& filter) {
    if (Refused(id, filter))
        return;
    Run(id, lk::AlertArchiveSchema::kTable, [&](ArchiveReader& reader) {
        AlertSummary summary;
        const bool ok = reader.ReadSummary(
            filter, summary, [&](qint64 done, qint64 total) { emit progress(id, done, total); });
        if (ok)
            emit summaryReady(id, summary);
        return ok;
    });
}

void QueryWorker::Detail(quint64 id, qint64 alertId) {
    Run(id, lk::AlertArchiveSchema::kTable, [&](ArchiveReader& reader) {
        std::optional<AlertDetail> detail;
        if (!reader.ReadDetail(alertId, detail))
            return false;
        // An alert that is gone is not a failure: it is answered with a default AlertDetail and
        // found set to false.
        emit detailReady(id, detail.value_or(AlertDetail{}), detail.has_value());
        return true;
    });
}

void QueryWorker::Export(quint64 id, const AlertFilter& filter, const QString& path) {
    if (Refused(id, filter))
        return;
    Run(id, lk::AlertArchiveSchema::kTable, [&](ArchiveReader& reader) {
        // QSaveFile writes to a temporary file and replaces `path` only on commit, so an export
        // that fails or is cancelled leaves any earlier file at that path unchanged.
        QSaveFile file(path);
        if (QFileInfo(path).isDir() || !file.open(QIODevice::WriteOnly)) {
            emit failed(id, QStringLiteral("无法写入文件 %1").arg(path));
            return true; // answered; the connection is fine
        }
        CsvWriter csv(file);
        qint64 rows = 0;
        const bool ok = reader.Export(
            filter, csv, rows, [&](qint64 done, qint64 total) { emit progress(id, done, total); },
            [&] {
                const std::lock_guard lock(mutex_);
                // Lets the reader ask, under mutex_, whether this export or everything has been
                // cancelled.
                return cancelled_.contains(id) || stopping_;
            });
        if (!ok) {
            // Discards the temporary file before Run decides between cancelled and failed.
            file.cancelWriting();
            return false;
        }
        if (!file.commit()) {
            // Like an open failure, a failed commit is answered here and returns true, so the
            // connection stays open.
            emit failed(id, QStringLiteral("无法写入文件 %1").arg(path));
            return true;
        }
        emit exported(id, rows, path);
        return true;
    });
}

void QueryWorker::SysLog(quint64 id, const SysLogFilter& filter, int offset, int limit) {
    // The offset and limit pass through unchanged; paging is left to the caller.
    Run(id, kSysLogTable, [&](ArchiveReader& reader) {
        QList<SysLogListRow> rows;
        bool more = false;
        if (!reader.ReadSysLog(filter, offset, limit, rows, more))
            return false;
        emit sysLogReady(id, rows, more);
        return true;
    });
}

void QueryWorker::Cancel(quint64 id) {
    const std::lock_guard lock(mutex_);
    // A request still queued finds this mark when Run starts it. The mark stays until that Run
    // takes it or a request with a higher id clears it.
    cancelled_.insert(id);
    if (running_ == id)
        interrupt_.Interrupt();
}

void QueryWorker::CancelAll() {
    const std::lock_guard lock(mutex_);
    // stopping_ is never reset, so from here on every request, queued or later, is answered as
    // cancelled.
    stopping_ = true;
    if (running_)
        interrupt_.Interrupt();
}

} // namespace tallyglass
