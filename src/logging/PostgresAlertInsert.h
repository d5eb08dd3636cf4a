#pragma once
#include "logging/ArchivedAlert.h"

#include <QByteArray>
#include <QSqlError>
#include <QString>

struct pg_conn;

namespace lk {

// The archive's insert statements straight on the PostgreSQL client's own connection of a Qt
// connection: server-side prepared statements of one row and of kRowsPerStatement rows, every
// value bound as a parameter (the raw bytes in binary form), so that a batch costs one round
// trip per statement and no value is ever turned into SQL text. Used inside the caller's
// transaction, on the connection's thread.
class PostgresAlertInsert {
public:
    static constexpr int kRowsPerStatement = 64;

    PostgresAlertInsert(pg_conn* connection, const QString& console);
    PostgresAlertInsert(const PostgresAlertInsert&) = delete;
    PostgresAlertInsert& operator=(const PostgresAlertInsert&) = delete;

    // False at the first statement that fails; LastError() carries the server's SQLSTATE (none
    // when the connection itself failed).
    bool Insert(const ArchivedAlert* rows, qsizetype count);
    const QSqlError& LastError() const { return error_; }

private:
    bool Prepare(const char* name, int rows, bool& prepared);
    bool Run(const char* name, const ArchivedAlert* rows, int count);
    const QByteArray& ReceivedText(qint64 ms);

    pg_conn* connection_;
    QByteArray console_;
    bool onePrepared_ = false;
    bool manyPrepared_ = false;
    QSqlError error_;
    qint64 receivedSecond_ = -1;
    QByteArray receivedText_;
};

} // namespace lk
