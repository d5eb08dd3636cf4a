/*
 * Maps log entries to and from the syslog table for each back end. Dates are bound as ISO text for
 * SQLite and as date-times otherwise, and both forms are read back. RecordOf turns an entry into a
 * defaulted, byte-bounded record, which Bind then places into a query prepared from kInsert.
 * ReadRange and StartupRange serve the start-up reader.
 */
#include "logging/SysLogTable.h"

#include "platform/OsUser.h"
#include "public/GbkText.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace lk {

namespace {

// The text as the database keeps it: at most this many GBK bytes, never half a character.
QString Bounded(const QString& text, qsizetype maxBytes) {
    return FromGbk(ToGbkBounded(text, maxBytes));
}

} // namespace

bool SysLogTable::Ensure(QSqlDatabase& db, DbTarget::Kind kind) {
    QSqlQuery query(db);
    // SQLite has no date-time column type. Fixed-width ISO text sorts in time order, so the range
    // comparisons in ReadRange still hold.
    const QString dateType =
        kind == DbTarget::Kind::SQLite ? QStringLiteral("text") : QStringLiteral("timestamp");
    return query.exec(QStringLiteral("create table if not exists syslog (logdate %1, danger "
                                     "integer, eventid integer, source text, userinfo text, "
                                     "msg text)")
                          .arg(dateType));
}

QVariant SysLogTable::DateValue(const QDateTime& when, DbTarget::Kind kind) {
    if (kind == DbTarget::Kind::SQLite)
        return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return when;
}

QDateTime SysLogTable::DateFromValue(const QVariant& value) {
    // Drivers that return a QDateTime are used as they are. Text goes through ISO parsing, and
    // unparsable text gives an invalid QDateTime.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODate);
}

SysLogRecord SysLogTable::RecordOf(const SysLogEntry& entry, const QDateTime& when) {
    SysLogRecord record;
    record.logdate = when;
    record.danger = entry.danger;
    record.source = Bounded(entry.source.isEmpty() ? QStringLiteral("中央控制台") : entry.source,
                            kMaxFieldBytes);
    // The name is cut to 255 characters and then to 250 GBK bytes. Every character takes at least
    // one byte, so the byte bound is always the tighter of the two.
    record.user = Bounded(entry.user.isEmpty() ? OsUserName().left(kMaxOsUserChars) : entry.user,
                          kMaxFieldBytes);
    record.message = Bounded(entry.message, kMaxFieldBytes);
    return record;
}

void SysLogTable::Bind(QSqlQuery& query, const SysLogRecord& record, DbTarget::Kind kind) {
    // Positions 0 to 5 follow the column order of kInsert.
    query.bindValue(0, DateValue(record.logdate, kind));
    query.bindValue(1, record.danger);
    query.bindValue(2, 0); // the event number column always receives 0
    query.bindValue(3, record.source);
    query.bindValue(4, record.user);
    query.bindValue(5, record.message);
}

bool SysLogTable::ReadRange(QSqlDatabase& db, DbTarget::Kind kind, const QDateTime& from,
                            const QDateTime& to, QList<SysLogRow>& rows) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The range is half-open at the start: a row stamped exactly at `from` is excluded, and one
    // exactly at `to` is included.
    if (!query.prepare(QStringLiteral("select logdate, msg, source from syslog where logdate > ? "
                                      "and logdate <= ? order by logdate")))
        return false;
    query.addBindValue(DateValue(from, kind));
    query.addBindValue(DateValue(to, kind));
    if (!query.exec())
        return false;
    while (query.next())
        rows.append(
            {DateFromValue(query.value(0)), query.value(1).toString(), query.value(2).toString()});
    return true;
}

std::pair<QDateTime, QDateTime> SysLogTable::StartupRange(const QDate& today) {
    // Example: if today is the 10th, the range runs from midnight of the 8th to midnight of the
    // 11th. Because `from` is exclusive, a row stamped exactly at midnight of the 8th is left out.
    return {QDateTime(today.addDays(-2), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0))};
}

} // namespace lk
