#pragma once
#include "logging/DbTarget.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlDatabase;

namespace lk {

// One row of the "syslog" table as the system log view shows it.
struct SysLogRow {
    QDateTime logdate;
    QString msg;
    QString source;
};

// The "syslog" table: logdate, danger, eventid, source, userinfo, msg. logdate is a date-time
// column (ISO 8601 text in SQLite, timestamp in PostgreSQL), so ranges compare as date-times.
class SysLogTable {
public:
    // Creates the table when it is missing.
    static bool Ensure(QSqlDatabase& db, DbTarget::Kind kind);
    // The bound form of a date-time for this back end.
    static QVariant DateValue(const QDateTime& when, DbTarget::Kind kind);
    static QDateTime DateFromValue(const QVariant& value);
    // The rows with from < logdate <= to, oldest first. False when the query fails.
    static bool ReadRange(QSqlDatabase& db, DbTarget::Kind kind, const QDateTime& from,
                          const QDateTime& to, QList<SysLogRow>& rows);
    // The range the start-up reader shows: from the start of the day two days before `today`
    // up to the start of tomorrow.
    static std::pair<QDateTime, QDateTime> StartupRange(const QDate& today);
};

} // namespace lk
