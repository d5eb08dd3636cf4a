#pragma once
#include "logging/DbTarget.h"
#include "shell/SystemLogStore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlQuery;

namespace lk {

// One row of the "syslog" table as the system log view shows it.
struct SysLogRow {
    QDateTime logdate;
    QString msg;
    QString source;
};

// One row as it waits to be written: the entry's values with their defaults filled in and
// cut to the column sizes, and the time the event happened.
struct SysLogRecord {
    QDateTime logdate;
    qint32 danger = 1;
    QString source;
    QString user;
    QString message;
};

// The "syslog" table: logdate, danger, eventid, source, userinfo, msg. logdate is a date-time
// column (ISO 8601 text in SQLite, timestamp in PostgreSQL), so ranges compare as date-times.
class SysLogTable {
public:
    static constexpr qsizetype kMaxFieldBytes = 250; // source, user and message, as GBK bytes
    static constexpr qsizetype kMaxOsUserChars = 255;
    // The insert statement; Bind() fills its values.
    static constexpr const char* kInsert = "insert into syslog (logdate, danger, eventid, source, "
                                           "userinfo, msg) VALUES(?, ?, ?, ?, ?, ?)";

    // Creates the table when it is missing.
    static bool Ensure(QSqlDatabase& db, DbTarget::Kind kind);
    // The bound form of a date-time for this back end.
    static QVariant DateValue(const QDateTime& when, DbTarget::Kind kind);
    static QDateTime DateFromValue(const QVariant& value);
    // The record of an entry at `when`: an empty source is "中央控制台", an empty user the
    // operating-system user; each text is cut to 250 GBK bytes, never in half a character.
    static SysLogRecord RecordOf(const SysLogEntry& entry, const QDateTime& when);
    // Binds a record to a query prepared with kInsert (the event number column gets 0).
    static void Bind(QSqlQuery& query, const SysLogRecord& record, DbTarget::Kind kind);
    // The rows with from < logdate <= to, oldest first. False when the query fails.
    static bool ReadRange(QSqlDatabase& db, DbTarget::Kind kind, const QDateTime& from,
                          const QDateTime& to, QList<SysLogRow>& rows);
    // The range the start-up reader shows: from the start of the day two days before `today`
    // up to the start of tomorrow.
    static std::pair<QDateTime, QDateTime> StartupRange(const QDate& today);
};

} // namespace lk
