// cfgdesk: the console's parameter set-up tool. Edits what the console reads at start (the log
// database in etc/db.conf, the alert window's limits and the clock flag in etc/console.conf,
// the console's own address in etc/class.conf) and tells a running console of the same
// installation through its copy-data channel.
//
//   cfgdesk [--app-path DIR]                     the set-up window
//   cfgdesk [--app-path DIR] --apply [--bind ADDR] [--alert-groups N] [--alerts N]
//           [--clock-sync 0|1] [--db-sqlite PATH | --db-postgres HOST:PORT/DB/USER]
//           [--reopen-log]
//
// --apply writes the files, sends the matching records to the running console (none running
// is not an error), prints what changed and exits 0; 2 for a bad value (nothing written), 1
// when the installation is unknown or a file cannot be written.
#include "cfgdesk/ConsoleNotifier.h"
#include "cfgdesk/InstallationSetup.h"
#include "cfgdesk/SetupWindow.h"
#include "companion/Installation.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <cstdio>
#include <memory>

namespace {

// Writes one line in the local 8-bit encoding, so Chinese or other non-ASCII text reaches a
// console with the encoding it expects.
void Print(FILE* to, const QString& line) {
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
}

// True when the arguments ask for no window: --apply, or only the help text.
bool WithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--apply" || a == "--help" || a == "-h" || a == "-?" || a == "--help-all")
            return true;
    }
    return false;
}

// The options that go with --apply, in the order of the usage line.
struct ApplyOptions {
    QCommandLineOption bind{QStringLiteral("bind"),
                            QStringLiteral("The console's own IPv4 address."),
                            QStringLiteral("ADDR")};
    QCommandLineOption groups{QStringLiteral("alert-groups"),
                              QStringLiteral("Alert groups kept (5-1000)."), QStringLiteral("N")};
    QCommandLineOption alerts{QStringLiteral("alerts"),
                              QStringLiteral("Alerts kept per group (5-10000)."),
                              QStringLiteral("N")};
    QCommandLineOption clock{QStringLiteral("clock-sync"),
                             QStringLiteral("Send detectors the console's clock."),
                             QStringLiteral("0|1")};
    QCommandLineOption sqlite{
        QStringLiteral("db-sqlite"),
        QStringLiteral("Log database in an SQLite file (relative to the installation)."),
        QStringLiteral("PATH")};
    QCommandLineOption postgres{
        QStringLiteral("db-postgres"),
        QStringLiteral("Log database on a PostgreSQL server (the password comes from the "
                       "client's password file)."),
        QStringLiteral("HOST:PORT/DB/USER")};
    QCommandLineOption reopen{QStringLiteral("reopen-log"),
                              QStringLiteral("Have the running console reopen its log database.")};

    // Serves twice in main: to register the options and to refuse any of them when --apply is
    // absent.
    QList<QCommandLineOption> All() const {
        return {bind, groups, alerts, clock, sqlite, postgres, reopen};
    }
};

// Builds an entry from the options that were given; fields of options not given stay empty and go
// to CheckSetup with the values loaded now. Exit 2 means nothing was written; 1 means a write
// failed, after any records were still sent.
int Apply(const QCommandLineParser& parser, const QString& appPath, const ApplyOptions& o) {
    const auto& [bind, groups, alerts, clock, sqlite, postgres, reopen] = o;
    cfgdesk::SetupEntry entry;
    // Checked before anything else, so two database choices never reach CheckSetup.
    if (parser.isSet(sqlite) && parser.isSet(postgres)) {
        Print(stderr, QStringLiteral("cfgdesk: give only one of --db-sqlite and --db-postgres"));
        return 2;
    }
    // An SQLite entry carries only the path; the four server fields stay empty.
    if (parser.isSet(sqlite))
        entry.database = cfgdesk::DatabaseEntry{
            cfgdesk::DatabaseSetting::Kind::SQLite, parser.value(sqlite), {}, {}, {}, {}};
    if (parser.isSet(postgres)) {
        // An empty optional from the parser means the text did not have the HOST:PORT/DB/USER
        // shape.
        entry.database = cfgdesk::ParsePostgresOption(parser.value(postgres));
        if (!entry.database) {
            Print(stderr, QStringLiteral("cfgdesk: --db-postgres takes HOST:PORT/DATABASE/USER"));
            return 2;
        }
    }
    // The counts, the flag and the address are passed on as the text typed; parsing and ranges are
    // left to CheckSetup.
    if (parser.isSet(groups))
        entry.groupCount = parser.value(groups);
    if (parser.isSet(alerts))
        entry.alertCount = parser.value(alerts);
    if (parser.isSet(clock))
        entry.clockSync = parser.value(clock);
    if (parser.isSet(bind))
        entry.bindAddress = parser.value(bind);

    const cfgdesk::InstallationSetup setup(appPath);
    // The entry is checked against the values the installation holds now. A refusal ends the run
    // before setup.Apply, so no file is touched.
    const auto checked = cfgdesk::CheckSetup(entry, setup.Load().values);
    if (const auto* refusal = std::get_if<cfgdesk::SetupRefusal>(&checked)) {
        Print(stderr, QStringLiteral("cfgdesk: %1; nothing written").arg(refusal->reason));
        return 2;
    }
    const cfgdesk::InstallationSetup::Outcome outcome =
        setup.Apply(std::get<cfgdesk::SetupValues>(checked));
    for (const QString& line : outcome.changes)
        Print(stdout, line);
    // "nothing changed" is printed only when there are neither changes nor a failure, so a run
    // whose write failed does not claim a no-op.
    if (outcome.changes.isEmpty() && outcome.failure.isEmpty())
        Print(stdout, QStringLiteral("nothing changed"));
    // A copy, so the reopen record can be appended without touching the outcome.
    QList<cfgdesk::ConsoleRecord> records = outcome.records;
    if (parser.isSet(reopen))
        records.append(cfgdesk::InstallationSetup::ReopenLogStore());
    // The notifier and the event loop run only when there is something to send. The lambda holds
    // records by reference; this is valid because exec() returns before this block's scope ends.
    if (!records.isEmpty()) {
        cfgdesk::ConsoleNotifier notifier(appPath);
        QObject::connect(
            &notifier, &cfgdesk::ConsoleNotifier::finished, qApp, [&records](bool delivered) {
                QStringList kinds;
                for (const auto& r : records)
                    kinds << QString::number(r.kind);
                Print(
                    stdout,
                    delivered
                        ? QStringLiteral("console told: kinds %1").arg(kinds.join(QLatin1Char(',')))
                        : QStringLiteral("no console running"));
                // Quitting here ends the exec() below; delivered or not, the exit code depends
                // only on the write outcome, so no running console is not an error.
                QCoreApplication::quit();
            });
        notifier.Send(records);
        QCoreApplication::exec();
    }
    // Reported after the records are sent, so "console told" can be followed by exit 1 when a file
    // could not be written.
    if (!outcome.failure.isEmpty()) {
        Print(stderr, QStringLiteral("cfgdesk: %1").arg(outcome.failure));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Held as the base type so either kind of application can stand behind one pointer; a
    // window-less run uses QCoreApplication and needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (WithoutWindow(argc, argv))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cfgdesk"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The console's parameter set-up: log database, alert window limits, "
                       "clock sync and the console's own address."));
    parser.addHelpOption();
    const QCommandLineOption appPathOption = lk::companion::AppPathOption();
    const QCommandLineOption apply(QStringLiteral("apply"),
                                   QStringLiteral("Write the values given, without a window."));
    const ApplyOptions applyOptions;
    parser.addOption(appPathOption);
    parser.addOption(apply);
    parser.addOptions(applyOptions.All());
    // process() prints help or an unknown-option message and exits the program itself.
    parser.process(*app);

    const QString appPath = lk::companion::FindInstallation(
        parser.value(appPathOption), QDir::currentPath(), QString::fromLocal8Bit(argv[0]));
    // Apply-only options without --apply are refused with 2; this comes before the installation
    // check, so a bad command line reports 2 even when no installation is found.
    if (!parser.isSet(apply)) {
        for (const QCommandLineOption& o : applyOptions.All()) {
            if (parser.isSet(o)) {
                Print(stderr, QStringLiteral("cfgdesk: --%1 needs --apply").arg(o.names().first()));
                return 2;
            }
        }
    }
    if (appPath.isEmpty()) {
        Print(stderr, QStringLiteral("cfgdesk: no installation directory (--app-path DIR)"));
        return 1;
    }
    if (parser.isSet(apply))
        return Apply(parser, appPath, applyOptions);

    // One set-up window per installation.
    QLockFile lock(QDir::tempPath() + QLatin1Char('/') + lk::SingleInstance::ServerName(appPath) +
                   QStringLiteral("-cfgdesk.lock"));
    // With a stale time of 0, a lock held by a window that has been open a long time is not taken
    // over because of its age.
    lock.setStaleLockTime(0);
    // tryLock(0) does not wait: a second start only shows a notice and ends with 0.
    if (!lock.tryLock(0)) {
        QMessageBox::information(nullptr, QStringLiteral("参数设置"),
                                 QStringLiteral("参数设置界面已经打开"));
        return 0;
    }
    cfgdesk::SetupWindow window(appPath);
    window.show();
    return QCoreApplication::exec();
}
