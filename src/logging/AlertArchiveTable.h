#pragma once
#include "logging/ArchivedAlert.h"
#include "logging/DbTarget.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace lk {

// The archive's table ("alerts", AlertArchiveSchema) on either back end: creating it, writing
// rows, and the retention sweep. Date-times are bound as ISO 8601 text ("yyyy-MM-ddTHH:mm:ss")
// on both back ends: SQLite keeps that text, PostgreSQL reads it into its timestamp column as
// it stands, without any time-zone shift.
class AlertArchiveTable {
public:
    // Creates the table and its indexes when they are missing.
    static bool Ensure(QSqlDatabase& db, DbTarget::Kind kind);
    // Deletes at most `batch` rows received before `cutoff`; the number deleted, -1 on failure.
    static int DeleteReceivedBefore(QSqlDatabase& db, const QDateTime& cutoff, int batch);

    static QString DateText(const QDateTime& when);
    // Wall-clock seconds since 1970 as the same text, broken down without a time-zone shift.
    static QString WallClockText(quint32 seconds);
};

// Writes alert rows through prepared statements of one connection, inside the caller's
// transaction. Rows go in statements of up to kRowsPerStatement rows each, in their order.
class AlertArchiveWriter {
public:
    static constexpr int kRowsPerStatement = 32;

    AlertArchiveWriter(QSqlDatabase db, DbTarget::Kind kind, QString consoleAddress);
    // False at the first statement that fails; LastError() says why.
    bool Insert(const ArchivedAlert* rows, qsizetype count);
    const QSqlError& LastError() const { return error_; }

private:
    bool Run(QSqlQuery& query, int rows, const ArchivedAlert* first);
    void Bind(QSqlQuery& query, int base, const ArchivedAlert& alert);
    const QString& ReceivedText(qint64 ms);

    QSqlDatabase db_;
    DbTarget::Kind kind_;
    QString console_;
    QSqlQuery one_;
    QSqlQuery many_;
    bool onePrepared_ = false;
    bool manyPrepared_ = false;
    QSqlError error_;
    qint64 receivedSecond_ = -1;
    QString receivedText_;
};

} // namespace lk
