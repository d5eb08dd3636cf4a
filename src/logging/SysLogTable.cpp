#include "logging/SysLogTable.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace lk {

bool SysLogTable::Ensure(QSqlDatabase& db, DbTarget::Kind kind) {
    QSqlQuery query(db);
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
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODate);
}

bool SysLogTable::ReadRange(QSqlDatabase& db, DbTarget::Kind kind, const QDateTime& from,
                            const QDateTime& to, QList<SysLogRow>& rows) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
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
    return {QDateTime(today.addDays(-2), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0))};
}

} // namespace lk
