#pragma once
#include "logging/ArchivedAlert.h"

#include <QByteArray>
#include <QSqlError>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace lk {

// The archive's insert statement straight on SQLite's own handle of a Qt connection: one
// prepared statement, every value bound, text bound as the UTF-8 that SQLite keeps. It writes
// the same columns as the driver path, several times faster, since Qt's binding costs more per
// value than SQLite's insert. Used inside the caller's transaction, on the connection's thread.
class SqliteAlertInsert {
public:
    // `handle` is the connection's sqlite3 handle; `console` the "console" column.
    SqliteAlertInsert(sqlite3* handle, const QString& console);
    ~SqliteAlertInsert();
    SqliteAlertInsert(const SqliteAlertInsert&) = delete;
    SqliteAlertInsert& operator=(const SqliteAlertInsert&) = delete;

    // False at the first row that fails; LastError() carries SQLite's extended result code.
    bool Insert(const ArchivedAlert* rows, qsizetype count);
    const QSqlError& LastError() const { return error_; }

private:
    bool Prepare();
    bool Step(const ArchivedAlert& alert);
    void Fail(int code);
    const QByteArray& ReceivedText(qint64 ms);

    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
    QByteArray console_;
    QSqlError error_;
    qint64 receivedSecond_ = -1;
    QByteArray receivedText_;
};

} // namespace lk
