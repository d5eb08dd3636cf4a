/*
 * Keeps a connection's native handle so that a running statement can be stopped from another
 * thread. Attach reads the handle from the Qt driver, Interrupt uses it, and Detach drops it. The
 * mutex keeps Interrupt from using a PostgreSQL cancel object while Detach frees it.
 */
#include "tallyglass/QueryInterrupt.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace tallyglass {

namespace {

constexpr int kErrorBufferSize = 256;

} // namespace

bool QueryInterrupt::IsInterruption(const QSqlError& error) {
    // SQLite's SQLITE_INTERRUPT, PostgreSQL's query_canceled.
    const QString code = error.nativeErrorCode();
    // SQLite's code is compared as its number in text, since nativeErrorCode is a string.
    return code == QString::number(SQLITE_INTERRUPT) || code == u"57014";
}

QueryInterrupt::~QueryInterrupt() {
    Detach();
}

void QueryInterrupt::Attach(const QSqlDatabase& db) {
    // Detaching first frees the cancel object of an earlier Attach.
    Detach();
    if (!db.isOpen() || !db.driver())
        return;
    const QVariant handle = db.driver()->handle();
    const std::lock_guard lock(mutex_);
    // The driver is chosen by the handle's type name; any other driver leaves both handles null,
    // and Interrupt then does nothing.
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite_ = *static_cast<sqlite3* const*>(handle.constData());
    } else if (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
               qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
        // The cancel object is separate from the connection, which is why it can be used from
        // another thread.
        if (connection)
            postgres_ = PQgetCancel(connection);
    }
}

void QueryInterrupt::Detach() {
    const std::lock_guard lock(mutex_);
    sqlite_ = nullptr;
    if (postgres_) {
        PQfreeCancel(postgres_);
        postgres_ = nullptr;
    }
}

void QueryInterrupt::Interrupt() {
    const std::lock_guard lock(mutex_);
    if (sqlite_)
        sqlite3_interrupt(sqlite_);
    if (postgres_) {
        char error[kErrorBufferSize] = {};
        // The result and error text of the cancel request are not used.
        PQcancel(postgres_, error, int(sizeof error));
    }
}

} // namespace tallyglass
