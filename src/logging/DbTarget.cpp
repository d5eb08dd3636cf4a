/*
 * Turns a log database connection string into a DbTarget and back, and sets up a Qt connection for
 * it. Parse reads the ';'-separated pairs, rejects passwords and malformed pairs, and resolves a
 * relative SQLite path against the application path. ConnectionString writes only values that
 * Parse would read back unchanged. AddConnection copies the fields into a new named QSqlDatabase.
 */
#include "logging/DbTarget.h"

#include "public/TextUtil.h"

#include <QDir>
#include <QSqlDatabase>

namespace lk {

namespace {

// Seconds the client waits for a server before the open fails.
constexpr int kConnectTimeoutSeconds = 5;

// A value survives the round trip only if it has no blanks at its ends, which Parse trims, no ';',
// which splits pairs, and no control characters. Empty values pass.
bool Carriable(const QString& value) {
    if (value != value.trimmed() || value.contains(QLatin1Char(';')))
        return false;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> DbTarget::ConnectionString() const {
    if (database.isEmpty() || !Carriable(database) || !Carriable(host) || !Carriable(user) ||
        port < 0 || port > 65535)
        return std::nullopt;
    if (kind == Kind::SQLite)
        return QStringLiteral("Driver=QSQLITE;Database=%1;").arg(database);
    // For example, host "db", port 5432, database "logs" and no user give
    // "Driver=QPSQL;Host=db;Port=5432;Database=logs;".
    QString text = QStringLiteral("Driver=QPSQL;");
    if (!host.isEmpty())
        text += QStringLiteral("Host=%1;").arg(host);
    if (port > 0)
        text += QStringLiteral("Port=%1;").arg(port);
    text += QStringLiteral("Database=%1;").arg(database);
    if (!user.isEmpty())
        text += QStringLiteral("User=%1;").arg(user);
    return text;
}

std::optional<DbTarget> DbTarget::Parse(const QString& connection, const QString& appPath) {
    DbTarget target;
    QString driver;
    bool hasDatabase = false;
    const QStringList pairs = connection.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& raw : pairs) {
        const QString pair = raw.trimmed();
        if (pair.isEmpty())
            continue;
        // The first '=' splits the pair, so a value may itself hold '='. A pair without '=' or
        // without a key rejects the whole string. Unrecognised keys are ignored, and a repeated
        // key keeps its last value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return std::nullopt;
        const QString key = pair.left(eq).trimmed();
        const QString value = pair.mid(eq + 1).trimmed();
        if (SameText(key, u"Driver")) {
            driver = value;
        } else if (SameText(key, u"Database")) {
            target.database = value;
            hasDatabase = !value.isEmpty();
        } else if (SameText(key, u"Host")) {
            target.host = value;
        } else if (SameText(key, u"Port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            // A port given in the text must be 1 to 65535. Port 0 is expressed only by leaving the
            // pair out.
            if (!ok || port <= 0 || port > 65535)
                return std::nullopt;
            target.port = port;
        } else if (SameText(key, u"User")) {
            target.user = value;
        } else if (SameText(key, u"Password")) {
            return std::nullopt; // secrets stay in the client library's password sources
        }
    }
    if (!hasDatabase)
        return std::nullopt;
    if (SameText(driver, u"QSQLITE")) {
        target.kind = Kind::SQLite;
        // With appPath "/opt/lk", "data/../log.db" becomes "/opt/lk/log.db". A PostgreSQL database
        // name is kept as it stands.
        if (QDir::isRelativePath(target.database))
            target.database = QDir(appPath).absoluteFilePath(target.database);
        target.database = QDir::cleanPath(target.database);
    } else if (SameText(driver, u"QPSQL")) {
        target.kind = Kind::PostgreSQL;
    } else {
        return std::nullopt;
    }
    return target;
}

QSqlDatabase DbTarget::AddConnection(const QString& name) const {
    if (kind == Kind::SQLite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setDatabaseName(database);
    if (!host.isEmpty())
        db.setHostName(host);
    if (port)
        db.setPort(port);
    if (!user.isEmpty())
        db.setUserName(user);
    // A libpq option that bounds how long opening waits for the server.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds));
    return db;
}

} // namespace lk
