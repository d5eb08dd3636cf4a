#pragma once
#include <QString>
#include <optional>

class QSqlDatabase;

namespace lk {

// A log database named by a connection string, a list of "key=value;" pairs (keys in any
// letter case, blanks around them ignored):
//   Driver=QSQLITE;Database=PATH                      PATH absolute or relative to App Path
//   Driver=QPSQL;Host=H;Port=N;Database=D;User=U       the password comes from the client
//                                                     library's own sources, never from here
struct DbTarget {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString database; // SQLite: the absolute file path
    QString host;
    int port = 0; // 0: the client library's default
    QString user;

    // Nothing when the text names no supported driver, lacks a database, carries a password
    // or holds a malformed pair.
    static std::optional<DbTarget> Parse(const QString& connection, const QString& appPath);

    // The connection string Parse reads back as this target: "Driver=QSQLITE;Database=PATH;"
    // or "Driver=QPSQL;Host=H;Port=N;Database=D;User=U;" (an empty host or user and port 0
    // left out). The database text is written as it stands (a relative SQLite path stays
    // relative). Nothing when a value holds ";" or a control character, or has blanks at its
    // ends, which the pair format cannot carry, or when the database is empty.
    std::optional<QString> ConnectionString() const;

    // Adds a connection under `name` configured for this target (not yet opened).
    QSqlDatabase AddConnection(const QString& name) const;
};

} // namespace lk
