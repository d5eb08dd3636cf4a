/*
 * Creates and trims the alert archive table and writes rows into it. Ensure runs the back end's
 * create statement, then the indexes, then drops the indexes no longer used; DeleteReceivedBefore
 * is the retention sweep, one batch per call; DateText and WallClockText make the ISO text bound
 * for date-time columns. AlertArchiveWriter takes the native client handle out of the Qt
 * connection once, in its constructor, and Insert hands rows to the inserter for that back end.
 */
#include "logging/AlertArchiveTable.h"

#include "logging/AlertArchiveSchema.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace lk {

namespace {

// Writes value as exactly `digits` decimal digits, from the last one backwards, padding with
// zeros: 7 with 2 digits gives "07". Then moves out past them.
void AppendNumber(QChar*& out, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += digits;
}

} // namespace

bool AlertArchiveTable::Ensure(QSqlDatabase& db, DbTarget::Kind kind) {
    QSqlQuery query(db);
    // Stops at the first statement that fails. Every statement uses IF EXISTS or IF NOT EXISTS, so
    // calling this on an existing table is harmless.
    if (!query.exec(QString::fromLatin1(kind == DbTarget::Kind::SQLite
                                            ? AlertArchiveSchema::kCreateSqlite
                                            : AlertArchiveSchema::kCreatePostgres)))
        return false;
    for (const char* index : AlertArchiveSchema::kIndexes)
        if (!query.exec(QString::fromLatin1(index)))
            return false;
    for (const char* index : AlertArchiveSchema::kDroppedIndexes)
        if (!query.exec(QString::fromLatin1(index)))
            return false;
    return true;
}

int AlertArchiveTable::DeleteReceivedBefore(QSqlDatabase& db, const QDateTime& cutoff, int batch) {
    // The first rows by id, through the primary key, and of those the ones received before the
    // cut-off: the rows are written in the order they are received.
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM alerts WHERE id IN (SELECT id FROM alerts "
                                      "ORDER BY id LIMIT ?) AND received < ?")))
        return -1;
    // Bound in placeholder order: the batch as the LIMIT, then the cut-off as ISO text, which
    // compares as a date-time on both back ends.
    query.addBindValue(batch);
    query.addBindValue(DateText(cutoff));
    if (!query.exec())
        return -1;
    return query.numRowsAffected();
}

QString AlertArchiveTable::DateText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString AlertArchiveTable::WallClockText(quint32 seconds) {
    // Days and seconds of the day come from whole division, with no time zone: 172799 is day 1 and
    // second 86399, which gives 1970-01-02T23:59:59.
    const QDate date = QDate(1970, 1, 1).addDays(qint64(seconds / 86400));
    const unsigned secs = seconds % 86400;
    // Exactly 19 characters: 8 date digits, 6 time digits and 5 separators, each written in place.
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    AppendNumber(out, unsigned(date.year()), 4);
    *out++ = u'-';
    AppendNumber(out, unsigned(date.month()), 2);
    *out++ = u'-';
    AppendNumber(out, unsigned(date.day()), 2);
    *out++ = u'T';
    AppendNumber(out, secs / 3600, 2);
    *out++ = u':';
    AppendNumber(out, secs / 60 % 60, 2);
    *out++ = u':';
    AppendNumber(out, secs % 60, 2);
    return text;
}

AlertArchiveWriter::AlertArchiveWriter(const QSqlDatabase& db, DbTarget::Kind kind,
                                       const QString& consoleAddress) {
    // The Qt driver's native handle, tagged with its C type name. A missing driver, a null handle
    // or a type that does not match `kind` leaves both inserters unset.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const QByteArrayView type = handle.isValid() ? QByteArrayView(handle.typeName()) : "";
    if (kind == DbTarget::Kind::SQLite && type == "sqlite3*") {
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite_ = std::make_unique<SqliteAlertInsert>(h, consoleAddress);
    } else if (kind == DbTarget::Kind::PostgreSQL && (type == "PGconn*" || type == "pg_conn*")) {
        if (PGconn* h = *static_cast<PGconn* const*>(handle.constData()))
            postgres_ = std::make_unique<PostgresAlertInsert>(h, consoleAddress);
    }
}

bool AlertArchiveWriter::Insert(const ArchivedAlert* rows, qsizetype count) {
    if (sqlite_ && sqlite_->Insert(rows, count))
        return true;
    if (postgres_ && postgres_->Insert(rows, count))
        return true;
    // The constructor sets at most one inserter, so the error comes from that one. With neither
    // set, every Insert fails with a connection error.
    error_ = sqlite_     ? sqlite_->LastError()
             : postgres_ ? postgres_->LastError()
                         : QSqlError(QStringLiteral("no database client handle"), {},
                                     QSqlError::ConnectionError);
    return false;
}

} // namespace lk
