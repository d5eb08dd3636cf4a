/*
 * Opens the log database named in the installation's db.conf under a connection name unique to
 * each instance and limits that connection to reading. Fail records a problem kind with a detail
 * string, and Reason and OperatorReason turn them into an English or an operator-facing message.
 * Open closes first and clears any old problem, so one object can be reopened.
 */
#include "tallyglass/ArchiveConnection.h"

#include "logging/DbConf.h"
#include "platform/AppFile.h"
#include "tallyglass/ArchiveSql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace tallyglass {

namespace {

// Lets SQLite wait up to five seconds for a lock held by a writer before a statement fails as
// busy.
constexpr int kBusyTimeoutMs = 5000;

// The counter is atomic, so connections created on different threads never get the same name in
// Qt's connection registry.
QString NextConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("tallyglass-%1").arg(++counter);
}

} // namespace

ArchiveConnection::ArchiveConnection(QString appPath)
    : appPath_(std::move(appPath)), name_(NextConnectionName()) {}

ArchiveConnection::~ArchiveConnection() {
    Close();
}

// Always returns false, so each failure path can end with return Fail(...).
bool ArchiveConnection::Fail(Problem problem, const QString& detail) {
    problem_ = problem;
    detail_ = detail;
    return false;
}

bool ArchiveConnection::Open() {
    Close();
    // Cleared so that a previous failure's reason does not survive a successful reopen.
    problem_ = Problem::None;
    detail_.clear();
    const QString confPath = lk::AppFile(appPath_, u"\\etc\\db.conf");
    const QString connection = lk::DbConf::ConnectionString(confPath);
    if (connection.isEmpty())
        return Fail(Problem::NoEntry, confPath);
    const std::optional<lk::DbTarget> target = lk::DbTarget::Parse(connection, appPath_);
    if (!target)
        return Fail(Problem::BadEntry, confPath);
    kind_ = target->kind;
    QSqlDatabase db = target->AddConnection(name_);
    if (kind_ == lk::DbTarget::Kind::SQLite) {
        // Read-only: a missing file is an error instead of a new empty database.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    }
    if (!db.open()) {
        const QString error = db.lastError().text();
        // Dropping the local handle first lets removeDatabase remove the connection while nothing
        // still uses it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        return Fail(Problem::CannotOpen, error);
    }
    if (kind_ == lk::DbTarget::Kind::PostgreSQL) {
        // For PostgreSQL, read-only is set on the session after connecting and applies to every
        // later transaction on it.
        QSqlQuery readOnly(db);
        readOnly.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
    open_ = true;
    return true;
}

void ArchiveConnection::Close() {
    if (!QSqlDatabase::contains(name_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    open_ = false;
}

bool ArchiveConnection::HasTable(const char* table) {
    // When the connection is not open, this returns false without recording a problem.
    if (!open_)
        return false;
    QSqlQuery probe(Database());
    // Any failure of the probe statement is reported as NoTable, whatever the driver's actual
    // error.
    if (probe.exec(ArchiveSql::Probe(table)))
        return true;
    return Fail(Problem::NoTable, QLatin1String(table));
}

QSqlDatabase ArchiveConnection::Database() const {
    return QSqlDatabase::database(name_, false);
}

QString ArchiveConnection::Reason() const {
    switch (problem_) {
    case Problem::None:
        return {};
    case Problem::NoEntry:
        return QStringLiteral("no log database is named in %1").arg(detail_);
    case Problem::BadEntry:
        return QStringLiteral("the log database's connection string in %1 is not usable")
            .arg(detail_);
    case Problem::CannotOpen:
        return QStringLiteral("cannot open the log database: %1").arg(detail_);
    case Problem::NoTable:
        return QStringLiteral("the log database has no table \"%1\"").arg(detail_);
    }
    // Reached only for a Problem value outside the listed cases.
    return {};
}

QString ArchiveConnection::OperatorReason() const {
    switch (problem_) {
    case Problem::None:
        return {};
    case Problem::NoEntry:
        return QStringLiteral("%1 中没有指定日志数据库").arg(detail_);
    case Problem::BadEntry:
        return QStringLiteral("%1 中日志数据库的连接字符串无法使用").arg(detail_);
    case Problem::CannotOpen:
        return QStringLiteral("无法打开日志数据库：%1").arg(detail_);
    case Problem::NoTable:
        return QStringLiteral("日志数据库中没有“%1”表").arg(detail_);
    }
    return {};
}

} // namespace tallyglass
