#include "logging/LogWriteEngine.h"

#include "logging/SqliteLogSettings.h"
#include "logging/SysLogTable.h"
#include "platform/DebugLog.h"
#include "platform/ThreadPriority.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>

namespace lk {

namespace {

QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("lk_logdb_%1").arg(++counter);
}

// SQLite's result codes that mean "not now" rather than "not this row".
bool IsSqliteOutage(int code) {
    switch (code & 0xFF) {
    case 5:  // busy
    case 6:  // locked
    case 7:  // out of memory
    case 10: // input/output error
    case 13: // disk full
    case 14: // cannot open
        return true;
    default:
        return false;
    }
}

// PostgreSQL's error classes that mean "not now": connection, resources, operator
// intervention, system errors, and a transaction the server rolled back.
bool IsPostgresOutage(const QString& state) {
    if (state.size() != 5)
        return true; // the client library's own failures carry no state
    for (const char* cls : {"08", "53", "57", "58", "40"})
        if (state.startsWith(QLatin1StringView(cls)))
            return true;
    return false;
}

} // namespace

LogWriteEngine::LogWriteEngine(DbTarget target, LogWorkerOptions options,
                               std::shared_ptr<LogWriteQueue> queue, QObject* delivery)
    : target_(std::move(target)), options_(std::move(options)), queue_(std::move(queue)),
      delivery_(delivery), name_(NextConnectionName()),
      writerId_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      retryDelay_(options_.firstRetry) {}

LogWriteEngine::~LogWriteEngine() {
    Close();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

void LogWriteEngine::Begin() {
    // The window comes first: under a flood of alerts this thread takes what processor time is
    // left and the queue absorbs the difference.
    YieldToOtherThreads();
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &LogWriteEngine::Drain);
    sweepTimer_ = new QTimer(this);
    sweepTimer_->setInterval(options_.sweepInterval);
    connect(sweepTimer_, &QTimer::timeout, this, [this] {
        sweepDue_ = true;
        ScheduleDrain();
    });
    QSqlDatabase db = target_.AddConnection(name_);
    if (target_.kind == DbTarget::Kind::SQLite) {
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options_.sqliteBusyMs));
    } else {
        // A server that vanishes mid-statement (a half-open network) ends the wait instead of
        // holding the thread for ever.
        db.setConnectOptions(db.connectOptions() +
                             QStringLiteral(";keepalives=1;keepalives_idle=10;"
                                            "keepalives_interval=5;keepalives_count=3;"
                                            "tcp_user_timeout=30000"));
    }
    Drain();
}

void LogWriteEngine::ScheduleDrain() {
    if (drainQueued_)
        return;
    drainQueued_ = true;
    QMetaObject::invokeMethod(this, &LogWriteEngine::Drain, Qt::QueuedConnection);
}

void LogWriteEngine::Drain() {
    drainQueued_ = false;
    if (stopped_)
        return;
    if (retryTimer_->isActive()) {
        if (!finishing_) {
            RunReads(false); // a read never waits for the database to return
            return;
        }
        retryTimer_->stop();
        // A server that did not even take the connection at the last attempt is not waited
        // for again at exit; one that took it but could not write (a lock, a full disk) gets
        // one more attempt, at once.
        if (connectFailed_) {
            Outage();
            return;
        }
    }
    if (!open_ && !Open()) {
        Outage();
        return;
    }
    if (commitUnknown_ && !ResolveLostCommit())
        return;
    if (heldSysLog_.isEmpty())
        queue_->TakeSysLog(options_.rowsPerTransaction, heldSysLog_);
    if (heldAlerts_.empty())
        queue_->TakeAlerts(options_.rowsPerTransaction, heldAlerts_);
    if ((!heldSysLog_.isEmpty() || !heldAlerts_.empty()) && !WriteHeld())
        return;
    RunReads(true);
    if (sweepDue_ && !finishing_)
        SweepStep();
    if (!queue_->Idle() || sweepDue_) {
        ScheduleDrain();
        return;
    }
    if (finishing_)
        Stop(0);
}

void LogWriteEngine::Finish() {
    finishing_ = true;
    sweepDue_ = false;
    if (sweepTimer_)
        sweepTimer_->stop();
    Drain();
}

bool LogWriteEngine::Open() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    const bool connected = db.open();
    queue_->AttemptEnded();
    connectFailed_ = !connected;
    if (!connected) {
        error_ = db.lastError();
        return false;
    }
    if (target_.kind == DbTarget::Kind::SQLite) {
        SqliteLogSettings::Apply(db);
        // A database the archive starts on (the system log's until now) gets the archive's
        // page size while it is still small.
        if (options_.archive)
            SqliteLogSettings::RewriteForArchive(db);
    } else {
        QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    }
    // Two writers that create the same table at the same moment collide on PostgreSQL; the
    // second try finds it made.
    if (!EnsureTables(db) && !EnsureTables(db)) {
        db.close();
        return false;
    }
    sysLogInsert_ = std::make_unique<QSqlQuery>(db);
    sysLogInsert_->prepare(QString::fromLatin1(SysLogTable::kInsert));
    if (options_.archive)
        alertWriter_ =
            std::make_unique<AlertArchiveWriter>(db, target_.kind, options_.consoleAddress);
    open_ = true;
    retryDelay_ = options_.firstRetry;
    SetReachable(true);
    if (options_.archive && options_.retentionDays > 0 && !finishing_) {
        sweepDue_ = true;
        sweepTimer_->start();
    }
    return true;
}

bool LogWriteEngine::EnsureTables(QSqlDatabase& db) {
    if (!SysLogTable::Ensure(db, target_.kind) ||
        (options_.archive && !AlertArchiveTable::Ensure(db, target_.kind))) {
        error_ = QSqlError(QStringLiteral("the log tables cannot be made"), {},
                           QSqlError::StatementError);
        return false;
    }
    QSqlQuery query(db);
    // A writer's mark survives its reconnects: it may hold the answer to a lost commit.
    const bool ok =
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS log_writers (writer TEXT PRIMARY "
                                  "KEY, last_round BIGINT NOT NULL)")) &&
        query.prepare(QStringLiteral("INSERT INTO log_writers (writer, last_round) SELECT ?, 0 "
                                     "WHERE NOT EXISTS (SELECT 1 FROM log_writers WHERE writer "
                                     "= ?)")) &&
        (query.addBindValue(writerId_), query.addBindValue(writerId_), query.exec());
    if (!ok)
        error_ = query.lastError();
    return ok;
}

void LogWriteEngine::Close() {
    sysLogInsert_.reset();
    alertWriter_.reset();
    if (open_ && QSqlDatabase::contains(name_))
        QSqlDatabase::database(name_, false).close();
    open_ = false;
}

bool LogWriteEngine::Ping() {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    return query.exec(QStringLiteral("SELECT 1"));
}

// The error's kind is no guide (the SQLite driver calls a refused row a connection error): the
// back end's own code is, and a connection that still answers settles the rest.
bool LogWriteEngine::IsOutage(const QSqlError& error) const {
    if (target_.kind == DbTarget::Kind::SQLite) {
        bool numeric = false;
        const int code = error.nativeErrorCode().toInt(&numeric);
        return numeric && IsSqliteOutage(code);
    }
    return IsPostgresOutage(error.nativeErrorCode());
}

bool LogWriteEngine::WriteRound(const SysLogRecord* sysLog, qsizetype sysCount,
                                const ArchivedAlert* alerts, qsizetype alertCount) {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.transaction()) {
        error_ = db.lastError();
        return false;
    }
    auto fail = [&](const QSqlError& error) {
        error_ = error;
        db.rollback();
        return false;
    };
    for (qsizetype i = 0; i < sysCount; ++i) {
        SysLogTable::Bind(*sysLogInsert_, sysLog[i], target_.kind);
        if (!sysLogInsert_->exec())
            return fail(sysLogInsert_->lastError());
    }
    if (alertCount > 0) {
        if (!alertWriter_)
            return fail(
                QSqlError(QStringLiteral("the archive is off"), {}, QSqlError::StatementError));
        if (!alertWriter_->Insert(alerts, alertCount))
            return fail(alertWriter_->LastError());
    }
    ++round_;
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("UPDATE log_writers SET last_round = ? WHERE writer = ?"));
    mark.addBindValue(round_);
    mark.addBindValue(writerId_);
    if (!mark.exec())
        return fail(mark.lastError());
    mark = QSqlQuery();
    if (!db.commit()) {
        commitUnknown_ = true;
        unknownSysLog_ = sysCount;
        unknownAlerts_ = alertCount;
        return fail(db.lastError());
    }
    return true;
}

bool LogWriteEngine::WriteHeld() {
    auto writeAll = [this] {
        if (!WriteRound(heldSysLog_.constData(), heldSysLog_.size(), heldAlerts_.data(),
                        qsizetype(heldAlerts_.size())))
            return false;
        queue_->Written(heldSysLog_.size(), qsizetype(heldAlerts_.size()));
        heldSysLog_.clear();
        heldAlerts_.clear();
        return true;
    };
    if (writeAll())
        return true;
    if (IsOutage(error_) || !Ping()) {
        Outage();
        return false;
    }
    // The database answers but refused the rows: once more on a fresh connection (which makes
    // the tables again), then row by row.
    Close();
    if (!Open()) {
        Outage();
        return false;
    }
    if (commitUnknown_ && !ResolveLostCommit())
        return false;
    if (heldSysLog_.isEmpty() && heldAlerts_.empty())
        return true;
    if (writeAll())
        return true;
    return WriteOneByOne();
}

bool LogWriteEngine::WriteOneByOne() {
    auto refused = [this](const QString& what) {
        DebugLog::Write(QStringLiteral("日志数据库拒绝了一条%1：%2").arg(what, error_.text()));
    };
    // A commit whose answer was lost is settled after reconnecting, as a database that is down.
    while (!heldSysLog_.isEmpty()) {
        const bool ok = WriteRound(&heldSysLog_.front(), 1, nullptr, 0);
        if (!ok && (commitUnknown_ || IsOutage(error_) || !Ping())) {
            Outage();
            return false;
        }
        if (ok) {
            queue_->Written(1, 0);
        } else {
            refused(QStringLiteral("系统日志"));
            queue_->Rejected(1, 0);
        }
        heldSysLog_.removeFirst();
    }
    qsizetype done = 0;
    for (; done < qsizetype(heldAlerts_.size()); ++done) {
        const bool ok = WriteRound(nullptr, 0, &heldAlerts_[size_t(done)], 1);
        if (!ok && (commitUnknown_ || IsOutage(error_) || !Ping())) {
            heldAlerts_.erase(heldAlerts_.begin(), heldAlerts_.begin() + done);
            Outage();
            return false;
        }
        if (ok) {
            queue_->Written(0, 1);
        } else {
            refused(QStringLiteral("告警"));
            queue_->Rejected(0, 1);
        }
    }
    heldAlerts_.clear();
    return true;
}

bool LogWriteEngine::ResolveLostCommit() {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.prepare(QStringLiteral("SELECT last_round FROM log_writers WHERE writer = ?"));
    query.addBindValue(writerId_);
    if (!query.exec()) {
        error_ = query.lastError();
        query = QSqlQuery();
        Outage();
        return false;
    }
    const bool committed = query.next() && query.value(0).toLongLong() == round_;
    commitUnknown_ = false;
    if (committed) {
        // That transaction held the first rows of each kind.
        queue_->Written(unknownSysLog_, unknownAlerts_);
        heldSysLog_.remove(0, unknownSysLog_);
        heldAlerts_.erase(heldAlerts_.begin(), heldAlerts_.begin() + unknownAlerts_);
    }
    return true;
}

void LogWriteEngine::RunReads(bool connected) {
    for (StartupRead& read : queue_->TakeReads()) {
        QList<SysLogRow> rows;
        if (connected) {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            const auto [from, to] = SysLogTable::StartupRange(read.today);
            if (!SysLogTable::ReadRange(db, target_.kind, from, to, rows))
                rows.clear();
        }
        QMetaObject::invokeMethod(
            delivery_,
            [read = std::move(read), rows = std::move(rows)] {
                for (const SysLogRow& row : rows) {
                    if (!read.context)
                        return;
                    read.onRow(row);
                }
                if (read.context)
                    read.onDone();
            },
            Qt::QueuedConnection);
    }
}

void LogWriteEngine::SweepStep() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-options_.retentionDays);
    const int deleted = AlertArchiveTable::DeleteReceivedBefore(db, cutoff, options_.sweepBatch);
    if (deleted < 0)
        DebugLog::Write(QStringLiteral("告警归档清理失败：") + db.lastError().text());
    // A step that found nothing to delete was the last; the next sweep comes with the timer.
    // (A short batch is not: a younger row among the first ones does not hold back the rest.)
    if (deleted <= 0)
        sweepDue_ = false;
}

void LogWriteEngine::Outage() {
    Close();
    RunReads(false);
    SetReachable(false);
    if (finishing_) {
        const qint64 lost = queue_->GiveUp(heldSysLog_.size(), qsizetype(heldAlerts_.size()));
        heldSysLog_.clear();
        heldAlerts_.clear();
        Stop(lost);
        return;
    }
    retryTimer_->start(retryDelay_);
    retryDelay_ = std::min(retryDelay_ * 2, options_.maxRetry);
}

void LogWriteEngine::SetReachable(bool reachable) {
    if (reachable_ == reachable)
        return;
    // A database that is there from the start is no news; one that is not, is.
    const bool announce = reachable_.has_value() || !reachable;
    reachable_ = reachable;
    if (announce)
        emit reachabilityChanged(reachable);
}

void LogWriteEngine::Stop(qint64 lost) {
    if (open_ && !commitUnknown_) {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        query.prepare(QStringLiteral("DELETE FROM log_writers WHERE writer = ?"));
        query.addBindValue(writerId_);
        query.exec();
    }
    Close();
    stopped_ = true;
    retryTimer_->stop();
    sweepTimer_->stop();
    if (lost > 0)
        DebugLog::Write(QStringLiteral("日志数据库无法写入，%1条记录没有写入").arg(lost));
    thread()->quit();
}

} // namespace lk
