/*
 * Reads and rewrites the three installation files that the console reads at start. Load gathers
 * the current database, alert limits, clock sync and bind address, and records a problem line for
 * anything it could not read. Apply reloads the files and builds one PlannedFile for each file
 * whose values differ, in the order address, console settings, database. It then writes them one
 * by one with QSaveFile, collecting change lines and copy-data records only for files that were
 * committed. A failure while preparing returns before anything is written; a write failure stops
 * at that file.
 */
#include "cfgdesk/InstallationSetup.h"

#include "logging/DbConf.h"
#include "platform/AppFile.h"
#include "platform/CopyDataRecord.h"
#include "platform/InstallPaths.h"
#include "shell/ClassConf.h"
#include "shell/ConsoleSettings.h"

#include <QFile>
#include <QSaveFile>

namespace cfgdesk {

namespace {

using Kind = lk::CopyDataRecord::Kind;

// Renders a setting for a change line, e.g. host db1, port 5432, database logs, user ops gives
// "PostgreSQL db1:5432/logs/ops"; the two-string arg fills %3 and %4 together.
QString Describe(const std::optional<DatabaseSetting>& d) {
    if (!d)
        return QStringLiteral("(none)");
    if (d->kind == DatabaseSetting::Kind::SQLite)
        return QStringLiteral("SQLite %1").arg(d->path);
    return QStringLiteral("PostgreSQL %1:%2/%3/%4")
        .arg(d->host)
        .arg(d->port)
        .arg(d->database, d->user);
}

// Two settings name the same database when the console would open the same one.
bool SameDatabase(const std::optional<DatabaseSetting>& a, const std::optional<DatabaseSetting>& b,
                  const QString& appPath) {
    // Both absent counts as the same; only one absent counts as different.
    if (!a || !b)
        return !a && !b;
    if (a->kind != b->kind)
        return false;
    // For SQLite the typed paths are not compared directly; each is turned into a connection
    // string and parsed against appPath, and the resulting database fields are compared. If either
    // fails to parse, they count as different.
    if (a->kind == DatabaseSetting::Kind::SQLite) {
        const auto ta =
            lk::DbTarget::Parse(a->Target().ConnectionString().value_or(QString()), appPath);
        const auto tb =
            lk::DbTarget::Parse(b->Target().ConnectionString().value_or(QString()), appPath);
        return ta && tb && ta->database == tb->database;
    }
    // PostgreSQL settings must match on every field through the defaulted operator==, so a changed
    // user or port alone is a change.
    return *a == *b;
}

// One file to replace, the record that tells the console, and the lines that say what changed.
struct PlannedFile {
    QString path;
    // The complete new content of the file, built before any file is touched.
    QByteArray bytes;
    // Sent to the console only once this file has been committed.
    ConsoleRecord record;
    // Copied into Outcome::changes only after the write succeeds.
    QStringList changes;
};

} // namespace

InstallationSetup::InstallationSetup(QString appPath) : appPath_(std::move(appPath)) {}

QString InstallationSetup::DbConfPath() const {
    return lk::AppFile(appPath_, lk::InstallPaths::kDbConf);
}
QString InstallationSetup::ConsoleConfPath() const {
    return lk::AppFile(appPath_, lk::InstallPaths::kConsoleConf);
}
QString InstallationSetup::ClassConfPath() const {
    return lk::AppFile(appPath_, lk::InstallPaths::kClassConf);
}

SetupSnapshot InstallationSetup::Load() const {
    SetupSnapshot s;
    const QString connection = lk::DbConf::ConnectionString(DbConfPath());
    // FromConnection gives nothing for a connection string the console would not take, and that
    // case becomes a problem line.
    s.values.database = DatabaseSetting::FromConnection(connection, appPath_);
    if (!s.values.database)
        s.problems << QStringLiteral("%1 没有给出可用的日志数据库").arg(lk::InstallPaths::kDbConf);

    // settings starts from its defaults, so a missing console.conf yields the defaults with no
    // problem line; a failed read is reported, and whatever settings holds afterwards is still
    // shown.
    lk::ConsoleSettings settings;
    if (QFile::exists(ConsoleConfPath()) && !lk::ConsoleConf::Read(ConsoleConfPath(), settings))
        s.problems
            << QStringLiteral("%1 读取出错，其余的值取默认值").arg(lk::InstallPaths::kConsoleConf);
    s.values.groupCount = settings.alertmsggroupcount;
    s.values.alertCount = settings.alertmsgcount;
    s.values.clockSync = settings.agentclocksync;

    // The address is taken only when the file parsed and bindHost is set. A file that parsed with
    // an unusable address reports that text as invalid. Any other result leaves bindAddress empty
    // with no problem line.
    const lk::ClassConf::Read_ bind = lk::ClassConf::Read(ClassConfPath());
    if (bind.result == lk::ClassConf::Result::Ok && bind.bindHost)
        s.values.bindAddress = bind.bindText;
    else if (bind.result == lk::ClassConf::Result::ParseFailed)
        s.problems
            << QStringLiteral("%1 无法解析，不能修改本机地址").arg(lk::InstallPaths::kClassConf);
    else if (bind.result == lk::ClassConf::Result::Ok)
        s.problems << QStringLiteral("%1 中的本机地址 '%2' 无效")
                          .arg(lk::InstallPaths::kClassConf, bind.bindText);
    return s;
}

InstallationSetup::Outcome InstallationSetup::Apply(const SetupValues& wanted) const {
    Outcome out;
    // Diffs are taken against the files as they are now, not against whatever the caller loaded
    // earlier.
    const SetupSnapshot now = Load();
    QList<PlannedFile> files;

    // The address first, so that a reconnect asked for below already uses it.
    if (!wanted.bindAddress.isEmpty() && wanted.bindAddress != now.values.bindAddress) {
        PlannedFile file{ClassConfPath(), {}, {}, {}};
        QFile current(file.path);
        // An existing file is edited from its current bytes; if it cannot be opened or
        // WithBindAddress gives nothing, Apply returns before any file is written. A missing file
        // is rendered fresh.
        if (current.exists()) {
            const auto edited =
                current.open(QIODevice::ReadOnly)
                    ? lk::ClassConf::WithBindAddress(current.readAll(), wanted.bindAddress)
                    : std::nullopt;
            if (!edited) {
                out.failure = QStringLiteral("%1 无法读取或解析，没有写入任何文件")
                                  .arg(lk::InstallPaths::kClassConf);
                return out;
            }
            file.bytes = *edited;
        } else {
            file.bytes = lk::ClassConf::Render(wanted.bindAddress);
        }
        // The record carries the address as Latin-1 bytes; CheckSetup has already limited it to a
        // dotted address.
        file.record = {int(Kind::BindAddress),
                       lk::CopyDataRecord::EncodeBindAddress(wanted.bindAddress.toLatin1())};
        file.changes << QStringLiteral("%1: bindip %2 -> %3")
                            .arg(lk::InstallPaths::kClassConf.toString(),
                                 now.values.bindAddress.isEmpty() ? QStringLiteral("(none)")
                                                                  : now.values.bindAddress,
                                 wanted.bindAddress);
        files.append(file);
    }

    // A change to any one of the three values rewrites the whole console.conf.
    if (wanted.groupCount != now.values.groupCount || wanted.alertCount != now.values.alertCount ||
        wanted.clockSync != now.values.clockSync) {
        PlannedFile file{ConsoleConfPath(), {}, {}, {}};
        lk::ConsoleSettings settings;
        QList<lk::SavedDetector> detectors;
        lk::ConsoleConf::Hooks hooks;
        // Saved detector entries met while reading are collected so that Render writes them back
        // along with the settings.
        hooks.onDetector = [&detectors](const lk::SavedDetector& d) { detectors.append(d); };
        lk::ConsoleConf::Read(file.path, settings, hooks);
        // Adds a line only for a value that differs, e.g. alertmsgcount going from 100 to 200
        // gives "…: alertmsgcount 100 -> 200".
        const auto note = [&file](const char* key, int from, int to) {
            if (from != to)
                file.changes << QStringLiteral("%1: %2 %3 -> %4")
                                    .arg(lk::InstallPaths::kConsoleConf.toString(),
                                         QLatin1String(key))
                                    .arg(from)
                                    .arg(to);
        };
        note("alertmsggroupcount", settings.alertmsggroupcount, wanted.groupCount);
        note("alertmsgcount", settings.alertmsgcount, wanted.alertCount);
        // The flag is compared and shown as 0 or 1.
        note("agentclocksync", settings.agentclocksync ? 1 : 0, wanted.clockSync ? 1 : 0);
        settings.alertmsggroupcount = wanted.groupCount;
        settings.alertmsgcount = wanted.alertCount;
        settings.agentclocksync = wanted.clockSync;
        file.bytes = lk::ConsoleConf::Render(settings, detectors);
        file.record = {int(Kind::AlertLimits),
                       lk::CopyDataRecord::EncodeAlertLimits(wanted.groupCount, wanted.alertCount,
                                                             wanted.clockSync)};
        files.append(file);
    }

    // A wanted setting with no database never clears db.conf.
    if (wanted.database && !SameDatabase(wanted.database, now.values.database, appPath_)) {
        // This record kind carries no payload bytes.
        PlannedFile file{DbConfPath(), {}, {int(Kind::DatabaseAndLinkChanged), {}}, {}};
        if (const auto connection = wanted.database->Target().ConnectionString())
            file.bytes = lk::DbConf::Render(wanted.database->EntryName(), *connection);
        // Bytes stay empty when the setting has no connection string or Render returns nothing;
        // either case stops Apply before any write.
        if (file.bytes.isEmpty()) {
            out.failure = QStringLiteral("日志数据库的设置无法写成连接串，没有写入任何文件");
            return out;
        }
        file.changes << QStringLiteral("%1: %2 -> %3")
                            .arg(lk::InstallPaths::kDbConf.toString(),
                                 Describe(now.values.database), Describe(wanted.database));
        files.append(file);
    }

    // Files are written in planned order, so the address file is written before the other files.
    for (const PlannedFile& file : files) {
        QSaveFile save(file.path);
        if (!save.open(QIODevice::WriteOnly) || save.write(file.bytes) != file.bytes.size() ||
            !save.commit()) {
            // The files written before this one stand; the console hears of those.
            out.failure = QStringLiteral("无法写入 %1").arg(file.path);
            break;
        }
        // Only committed files contribute, so Outcome lists exactly what reached disk.
        out.changes << file.changes;
        out.records.append(file.record);
    }
    return out;
}

ConsoleRecord InstallationSetup::ReopenLogStore() {
    // A record with an empty payload.
    return {int(Kind::DatabaseChanged), QByteArray()};
}

} // namespace cfgdesk
