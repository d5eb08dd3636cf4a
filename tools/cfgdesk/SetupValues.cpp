/*
 * Turns operator-typed set-up text into checked SetupValues, and converts between DatabaseSetting
 * and lk::DbTarget. CheckSetup starts from the installation's current values and overwrites only
 * the fields present in the entry. It checks them in the order database, group count, alert count,
 * clock sync, bind address, and returns the first refusal it meets. FromConnection goes the other
 * way, turning a db.conf connection string into a setting for display. ParsePostgresOption splits
 * "HOST:PORT/DATABASE/USER" text into raw database fields for CheckSetup to validate.
 */
#include "cfgdesk/SetupValues.h"

#include "platform/CopyDataRecord.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>

namespace cfgdesk {

namespace {

bool HasControl(const QString& text) {
    for (const QChar c : text) {
        // Other_Control covers characters such as tab, newline and carriage return.
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A value the connection string can carry: not empty, no ";", no control characters, no
// blanks at its ends.
bool Carriable(const QString& text) {
    // For example, "logs" passes, while " logs", "a;b" and "" fail.
    return !text.isEmpty() && text == text.trimmed() && !text.contains(QLatin1Char(';')) &&
           !HasControl(text);
}

bool IsHostName(const QString& text) {
    // A numeric IPv4 or IPv6 address is accepted before the name pattern is tried.
    if (QHostAddress().setAddress(text))
        return true;
    // A DNS-style name: 1 to 253 characters in total, made of dot-separated labels of 1 to 63
    // letters, digits or hyphens that neither start nor end with a hyphen, with an optional
    // trailing dot. "db-1.example" passes; "-db" and "a..b" fail. The pattern is compiled once.
    static const QRegularExpression name(QStringLiteral(
        R"(^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\.?$)"));
    return name.match(text).hasMatch();
}

std::optional<int> Count(const QString& text, int low, int high) {
    bool ok = false;
    // Base 10 after trimming, so " 20 " gives 20, while "0x10", "1.5" and values too large for int
    // fail.
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

std::variant<DatabaseSetting, SetupRefusal> CheckDatabase(const DatabaseEntry& e) {
    DatabaseSetting d;
    d.kind = e.kind;
    if (e.kind == DatabaseSetting::Kind::SQLite) {
        // A blank path gets its own message before the general check; a path that passes is stored
        // exactly as typed.
        if (e.path.trimmed().isEmpty())
            return SetupRefusal{SetupField::SqlitePath, QStringLiteral("请填写数据库文件的路径")};
        if (!Carriable(e.path))
            return SetupRefusal{SetupField::SqlitePath,
                                QStringLiteral("数据库文件的路径不能含有分号、控制字符或首尾空格")};
        d.path = e.path;
        return d;
    }
    // The host is not trimmed here, so surrounding blanks make it fail unless the caller trimmed
    // it.
    if (!IsHostName(e.host))
        return SetupRefusal{SetupField::PostgresHost,
                            QStringLiteral("'%1' 不是有效的服务器地址或主机名").arg(e.host)};
    const std::optional<int> port = Count(e.port, 1, 65535);
    if (!port)
        return SetupRefusal{SetupField::PostgresPort,
                            QStringLiteral("端口 '%1' 不是 1 到 65535 之间的数字").arg(e.port)};
    if (!Carriable(e.database))
        return SetupRefusal{SetupField::PostgresDatabase,
                            QStringLiteral("请填写数据库名（不能含有分号或控制字符）")};
    // An empty user is allowed; any other user must be carriable.
    if (!e.user.isEmpty() && !Carriable(e.user))
        return SetupRefusal{SetupField::PostgresUser,
                            QStringLiteral("用户名不能含有分号、控制字符或首尾空格")};
    d.host = e.host;
    d.port = *port;
    d.database = e.database;
    d.user = e.user;
    return d;
}

} // namespace

lk::DbTarget DatabaseSetting::Target() const {
    lk::DbTarget target;
    target.kind = kind;
    if (kind == Kind::SQLite) {
        // For SQLite only the path is carried, as given, whether relative or absolute.
        target.database = path;
        return target;
    }
    target.host = host;
    target.port = port;
    target.database = database;
    target.user = user;
    return target;
}

QString DatabaseSetting::EntryName() const {
    return kind == Kind::SQLite ? QStringLiteral("local") : QStringLiteral("server");
}

std::optional<DatabaseSetting> DatabaseSetting::FromConnection(const QString& connection,
                                                               const QString& appPath) {
    const std::optional<lk::DbTarget> target = lk::DbTarget::Parse(connection, appPath);
    if (!target)
        return std::nullopt;
    DatabaseSetting d;
    d.kind = target->kind;
    if (d.kind == Kind::SQLite) {
        // Shown as the installation-relative path when the file lies inside it.
        const QString relative = QDir(appPath).relativeFilePath(target->database);
        d.path = relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)
                     ? target->database
                     : relative;
        return d;
    }
    d.host = target->host;
    // A port of zero or less from Parse is treated as not given, and 5432 is shown instead.
    d.port = target->port > 0 ? target->port : kDefaultPort;
    d.database = target->database;
    d.user = target->user;
    return d;
}

std::variant<SetupValues, SetupRefusal> CheckSetup(const SetupEntry& entry,
                                                   const SetupValues& current) {
    // Starting from current means every field the entry leaves out keeps the installation's value.
    SetupValues v = current;
    if (entry.database) {
        auto checked = CheckDatabase(*entry.database);
        if (auto* refusal = std::get_if<SetupRefusal>(&checked))
            return *refusal;
        v.database = std::get<DatabaseSetting>(checked);
    }
    if (entry.groupCount) {
        const auto n =
            Count(*entry.groupCount, SetupValues::kMinCount, SetupValues::kMaxGroupCount);
        if (!n)
            return SetupRefusal{SetupField::GroupCount,
                                QStringLiteral("告警组数 '%1' 应为 %2 到 %3 之间的整数")
                                    .arg(*entry.groupCount)
                                    .arg(SetupValues::kMinCount)
                                    .arg(SetupValues::kMaxGroupCount)};
        v.groupCount = *n;
    }
    if (entry.alertCount) {
        const auto n =
            Count(*entry.alertCount, SetupValues::kMinCount, SetupValues::kMaxAlertCount);
        if (!n)
            return SetupRefusal{SetupField::AlertCount,
                                QStringLiteral("每组告警数 '%1' 应为 %2 到 %3 之间的整数")
                                    .arg(*entry.alertCount)
                                    .arg(SetupValues::kMinCount)
                                    .arg(SetupValues::kMaxAlertCount)};
        v.alertCount = *n;
    }
    if (entry.clockSync) {
        const QString flag = entry.clockSync->trimmed();
        // Only exactly "0" or "1" after trimming is accepted; "yes" or "2" are refused.
        if (flag != QLatin1String("0") && flag != QLatin1String("1"))
            return SetupRefusal{
                SetupField::ClockSync,
                QStringLiteral("时钟同步只能是 0 或 1，不能是 '%1'").arg(*entry.clockSync)};
        v.clockSync = flag == QLatin1String("1");
    }
    if (entry.bindAddress) {
        const QString text = entry.bindAddress->trimmed();
        if (!lk::CopyDataRecord::ParseDottedAddress(text.toLatin1()))
            return SetupRefusal{SetupField::BindAddress,
                                QStringLiteral("'%1' 不是有效的IP地址").arg(*entry.bindAddress)};
        v.bindAddress = text;
    }
    return v;
}

std::optional<DatabaseEntry> ParsePostgresOption(const QString& text) {
    // The text needs exactly two slashes: "db:5432/logs/" gives an empty user, while
    // "db:5432/logs" and "a/b/c/d" give nothing.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    const QString& server = parts[0];
    DatabaseEntry e;
    e.kind = DatabaseSetting::Kind::PostgreSQL;
    qsizetype colon = -1;
    // "[::1]:5432/logs/ops" finds ']' at 4 with ':' at 5, giving host "::1" and port "5432"; a
    // bracket without ":" right after it gives nothing.
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        if (close < 0 || close + 1 >= server.size() || server[close + 1] != QLatin1Char(':'))
            return std::nullopt;
        e.host = server.mid(1, close - 1);
        colon = close + 1;
    } else {
        // The last colon splits host from port, so "db:5432" gives host "db". The port is not
        // checked here; "db:" gives an empty port, which CheckDatabase then refuses.
        colon = server.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        e.host = server.left(colon);
    }
    e.port = server.mid(colon + 1);
    e.database = parts[1];
    e.user = parts[2];
    return e;
}

} // namespace cfgdesk
