#pragma once
#include "logging/ArchivedAlert.h"
#include "logging/DbTarget.h"
#include "logging/PostgresAlertInsert.h"
#include "logging/SqliteAlertInsert.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <memory>

namespace lk {

// The archive's table ("alerts", AlertArchiveSchema) on either back end: creating it, writing
// rows, and the retention sweep. Date-times are bound as ISO 8601 text ("yyyy-MM-ddTHH:mm:ss")
// on both back ends: SQLite keeps that text, PostgreSQL reads it into its timestamp column as
// it stands, without any time-zone shift.
class AlertArchiveTable {
public:
    // Creates the table and its indexes when they are missing.
    static bool Ensure(QSqlDatabase& db, DbTarget::Kind kind);
    // Deletes those of the first `batch` rows (the oldest, by id) that were received before
    // `cutoff`; the number deleted, -1 on failure. Repeated until it deletes nothing, it takes
    // every row received before `cutoff` as long as rows were written in the order received;
    // after a clock was set back, older rows behind a whole batch of newer ones wait for those.
    static int DeleteReceivedBefore(QSqlDatabase& db, const QDateTime& cutoff, int batch);

    static QString DateText(const QDateTime& when);
    // Wall-clock seconds since 1970 as the same text, broken down without a time-zone shift.
    static QString WallClockText(quint32 seconds);
};

// Writes alert rows inside the caller's transaction, in their order, through the database
// client's own handle of the connection (SqliteAlertInsert, PostgresAlertInsert).
class AlertArchiveWriter {
public:
    AlertArchiveWriter(const QSqlDatabase& db, DbTarget::Kind kind, const QString& consoleAddress);
    // False at the first statement that fails; LastError() says why.
    bool Insert(const ArchivedAlert* rows, qsizetype count);
    const QSqlError& LastError() const { return error_; }

private:
    std::unique_ptr<SqliteAlertInsert> sqlite_;
    std::unique_ptr<PostgresAlertInsert> postgres_;
    QSqlError error_;
};

} // namespace lk
