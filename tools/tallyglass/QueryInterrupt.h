#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <mutex>

struct sqlite3;
struct pg_cancel;

namespace tallyglass {

// Stops the statement that a connection is running, from any thread: SQLite's interrupt or
// PostgreSQL's cancel request on the connection's native handle. Attach on the connection's
// own thread after it opened; Detach before it closes.
class QueryInterrupt {
public:
    QueryInterrupt() = default;
    ~QueryInterrupt();
    QueryInterrupt(const QueryInterrupt&) = delete;
    QueryInterrupt& operator=(const QueryInterrupt&) = delete;

    void Attach(const QSqlDatabase& db);
    void Detach();
    // Harmless when nothing runs.
    void Interrupt();

    // Whether a statement failed because it was interrupted or cancelled.
    static bool IsInterruption(const QSqlError& error);

private:
    std::mutex mutex_;
    sqlite3* sqlite_ = nullptr;
    pg_cancel* postgres_ = nullptr;
};

} // namespace tallyglass
