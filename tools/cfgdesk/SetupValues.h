#pragma once
#include "logging/DbTarget.h"

#include <QString>
#include <optional>
#include <variant>

namespace cfgdesk {

// The log database as the set-up tool shows it: an SQLite file (the path as db.conf gives it,
// relative to the installation or absolute) or a PostgreSQL server. Never a password: the
// PostgreSQL client takes it from its own password file.
struct DatabaseSetting {
    using Kind = lk::DbTarget::Kind;
    static constexpr int kDefaultPort = 5432;

    Kind kind = Kind::SQLite;
    QString path;
    QString host;
    int port = kDefaultPort;
    QString database;
    QString user;

    bool operator==(const DatabaseSetting&) const = default;

    lk::DbTarget Target() const;
    // The db.conf entry that names this kind of database.
    QString EntryName() const;
    // Nothing for a connection string the console would not take.
    static std::optional<DatabaseSetting> FromConnection(const QString& connection,
                                                         const QString& appPath);
};

// What the console reads at start that the tool edits.
struct SetupValues {
    static constexpr int kMinCount = 5;
    static constexpr int kMaxGroupCount = 1000;
    static constexpr int kMaxAlertCount = 10000;

    std::optional<DatabaseSetting> database; // nothing: db.conf names no usable database
    int groupCount = 15;
    int alertCount = 100;
    bool clockSync = false;
    QString bindAddress; // empty: class.conf gives none
};

enum class SetupField {
    SqlitePath,
    PostgresHost,
    PostgresPort,
    PostgresDatabase,
    PostgresUser,
    GroupCount,
    AlertCount,
    ClockSync,
    BindAddress,
};

// Why a value was refused, and the field to put the operator back into.
struct SetupRefusal {
    SetupField field;
    QString reason;
};

// The database fields as typed.
struct DatabaseEntry {
    DatabaseSetting::Kind kind = DatabaseSetting::Kind::SQLite;
    QString path;
    QString host;
    QString port;
    QString database;
    QString user;
};

// What the operator gave, as text; a field left out keeps the installation's value.
struct SetupEntry {
    std::optional<DatabaseEntry> database;
    std::optional<QString> groupCount;
    std::optional<QString> alertCount;
    std::optional<QString> clockSync; // "0" or "1"
    std::optional<QString> bindAddress;
};

// The installation's values with the entry put in, or the first value refused.
std::variant<SetupValues, SetupRefusal> CheckSetup(const SetupEntry& entry,
                                                   const SetupValues& current);

// "HOST:PORT/DATABASE/USER" (a numeric IPv6 host in brackets) as database fields; the user
// may be empty. Nothing when the text does not have that shape.
std::optional<DatabaseEntry> ParsePostgresOption(const QString& text);

} // namespace cfgdesk
