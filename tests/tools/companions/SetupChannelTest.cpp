// The set-up tool and a console on the copy-data channel: the records arrive with the bytes the
// console reads, from the library and from the program run with --apply.
#include "CompanionTestApp.h"
#include "QtTestSupport.h"
#include "cfgdesk/ConsoleNotifier.h"
#include "cfgdesk/DatabaseProbe.h"
#include "cfgdesk/InstallationSetup.h"
#include "cfgdesk/SetupWindow.h"
#include "platform/CopyDataRecord.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cfgdesk;
using lk::test::WaitFor;

namespace {

struct Received {
    int kind;
    QByteArray bytes;
    bool operator==(const Received&) const = default;
};

// Fixture for tests that put a console and the set-up tool on the same copy-data channel. Each
// test gets a fresh installation folder, and one console can be started in this process to record
// what it receives.
class SetupChannel : public ::testing::Test {
protected:
    // Only class.conf and db.conf are copied, so console.conf does not exist and the tool starts
    // from its defaults. Later expectations show these as 15 groups, 100 alerts and clock sync
    // off.
    void SetUp() override {
        companions::test::EnsureGuiApp();
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("etc"));
        for (const char* name : {"class.conf", "db.conf"})
            QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR "/share/etc/") + QLatin1String(name),
                        dir_.filePath(QStringLiteral("etc/") + QLatin1String(name)));
    }

    // A console for the installation: the receiving end the console itself uses.
    void StartConsole() {
        // The receiver is keyed by the installation path, the same path the notifier, the window
        // and cfgdesk are given here, which is how they find it.
        console_ = std::make_unique<lk::SingleInstance>(dir_.path());
        // Nothing would receive unless this instance becomes primary. A failed ASSERT in this
        // helper only returns from StartConsole, so the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(console_->TryBecomePrimary());
        QObject::connect(console_.get(), &lk::SingleInstance::copyDataReceived,
                         [this](int kind, const QByteArray& bytes) {
                             // Records are stored in arrival order, which the whole-vector
                             // comparisons below depend on.
                             received_.push_back({kind, bytes});
                         });
    }

    // Runs cfgdesk --apply, keeping the event loop going so the test console can read.
    int RunApply(const QStringList& values, QByteArray* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(LARKSPUR_BIN_DIR "/cfgdesk"),
                QStringList{QStringLiteral("--app-path"), dir_.path(), QStringLiteral("--apply")} +
                    values);
        // Gives up after 30000 ms. The exit status below is read whatever the wait returned.
        EXPECT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
        if (out)
            *out = p.readAllStandardOutput() + p.readAllStandardError();
        // A crash is turned into -1, so it can never match the 0 for success or the 2 for refusal
        // that the tests expect.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir dir_;
    std::unique_ptr<lk::SingleInstance> console_;
    std::vector<Received> received_;
};

TEST_F(SetupChannel, TheConsoleReceivesKindsZeroToThreeWithTheirBytes) {
    StartConsole();
    ConsoleNotifier notifier(dir_.path());
    std::optional<bool> delivered;
    QObject::connect(&notifier, &ConsoleNotifier::finished, [&](bool ok) { delivered = ok; });
    // The records are not in kind order, so the comparison below shows that delivery keeps the
    // order of sending rather than sorting by kind.
    const QList<ConsoleRecord> records = {
        {2, lk::CopyDataRecord::EncodeBindAddress("10.10.0.1")},
        {1, lk::CopyDataRecord::EncodeAlertLimits(20, 300, true)},
        {0, {}},
        InstallationSetup::ReopenLogStore(),
    };
    notifier.Send(records);
    // Waits for both the finished signal and all four records, because either may come first.
    ASSERT_TRUE(WaitFor([&] { return delivered.has_value() && received_.size() == 4; }));
    EXPECT_TRUE(*delivered);
    // The bind address arrives NUL-terminated: nine characters plus one zero byte make ten bytes.
    // ReopenLogStore arrives as kind 3 with no payload.
    const std::vector<Received> expected = {
        {2, QByteArray("10.10.0.1\0", 10)},
        {1, lk::CopyDataRecord::EncodeAlertLimits(20, 300, true)},
        {0, {}},
        {3, {}},
    };
    EXPECT_EQ(received_, expected);
    // Decodes the alert record the way the console does, to show that the bytes carry the counts
    // and not just matching raw data.
    const auto limits = lk::CopyDataRecord::Decode(received_[1].kind, received_[1].bytes);
    ASSERT_TRUE(limits.has_value());
    EXPECT_EQ(limits->GroupCount(), 20);
    EXPECT_EQ(limits->AlertCount(), 300);
}

TEST_F(SetupChannel, NoConsoleIsReportedNotWaitedFor) {
    ConsoleNotifier notifier(dir_.path());
    std::optional<bool> delivered;
    QObject::connect(&notifier, &ConsoleNotifier::finished, [&](bool ok) { delivered = ok; });
    notifier.Send({InstallationSetup::ReopenLogStore()});
    EXPECT_FALSE(delivered.has_value()); // never from inside Send()
    // Allows twice kTimeoutMs, so the false result is seen whether the notifier fails at once or
    // only after its own timeout.
    ASSERT_TRUE(WaitFor([&] { return delivered.has_value(); }, ConsoleNotifier::kTimeoutMs * 2));
    EXPECT_FALSE(*delivered);
}

TEST_F(SetupChannel, ApplyWritesTellsTheConsoleAndRefusesBadValues) {
    StartConsole();
    QByteArray output;
    // With no console.conf, the other limits keep their defaults, so the record below carries 15
    // groups, 250 alerts and clock sync off.
    EXPECT_EQ(RunApply({QStringLiteral("--alerts"), QStringLiteral("250")}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("etc/console.conf: alertmsgcount 100 -> 250"))
        << output.toStdString();
    ASSERT_TRUE(WaitFor([&] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0], (Received{1, lk::CopyDataRecord::EncodeAlertLimits(15, 250, false)}));

    // Snapshot used to show that the refused runs leave class.conf byte for byte unchanged.
    const QByteArray classBefore = [&] {
        QFile f(dir_.filePath(QStringLiteral("etc/class.conf")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Every set is refused. The first pairs a bad address with a valid alert count, to show that
    // nothing is written when any value is refused. The others give a group count below 5, a
    // non-numeric port, a clock flag that is not a number, and two database kinds at once, which
    // is answered with "only one".
    const QStringList bad[] = {
        {QStringLiteral("--bind"), QStringLiteral("10.0.0"), QStringLiteral("--alerts"),
         QStringLiteral("300")},
        {QStringLiteral("--alert-groups"), QStringLiteral("3")},
        {QStringLiteral("--db-postgres"), QStringLiteral("db:port/ids/ops")},
        {QStringLiteral("--clock-sync"), QStringLiteral("yes")},
        {QStringLiteral("--db-sqlite"), QStringLiteral("a.db"), QStringLiteral("--db-postgres"),
         QStringLiteral("db:5432/ids/ops")},
    };
    for (const QStringList& args : bad) {
        // Exit code 2 separates a refusal from success (0) and from a crash (-1).
        EXPECT_EQ(RunApply(args, &output), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(output.contains("nothing written") || output.contains("only one"))
            << output.toStdString();
    }
    QFile f(dir_.filePath(QStringLiteral("etc/class.conf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), classBefore);
    // Expects the 500 ms wait to time out: the refused runs sent nothing after the one record from
    // the successful run.
    EXPECT_EQ(lk::test::WaitFor([&] { return received_.size() > 1; }, 500), false);

    // No console running is not an error.
    console_.reset();
    // With the console released, a valid run still succeeds and only reports that no console was
    // reached.
    EXPECT_EQ(RunApply({QStringLiteral("--clock-sync"), QStringLiteral("1")}, &output), 0);
    EXPECT_TRUE(output.contains("no console running")) << output.toStdString();
}

TEST_F(SetupChannel, TheWindowRefusesInTheFormAndSavesWhatIsRight) {
    StartConsole();
    SetupWindow window(dir_.path());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("参数设置")); // what the console looks for
    auto* alerts = window.findChild<QLineEdit*>(QStringLiteral("alertCount"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(alerts, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(alerts->text(), QStringLiteral("100"));

    // "3" is below the minimum of 5, so Save refuses it: the status quotes the value and
    // console.conf is never created.
    alerts->setText(QStringLiteral("3"));
    window.Save();
    EXPECT_TRUE(status->text().contains(QStringLiteral("'3'"))) << status->text().toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("etc/console.conf"))));

    alerts->setText(QStringLiteral("300"));
    window.Save();
    ASSERT_TRUE(WaitFor([&] { return received_.size() == 1; }));
    // The record carries the defaults (15 groups, clock sync off) beside the new alert count.
    EXPECT_EQ(received_[0], (Received{1, lk::CopyDataRecord::EncodeAlertLimits(15, 300, false)}));
    // Reloading from disk shows the value was written, not only sent.
    EXPECT_EQ(InstallationSetup(dir_.path()).Load().values.alertCount, 300);
    // The status text changes only after delivery completes, so it is waited for.
    ASSERT_TRUE(WaitFor([&] { return status->text().contains(QStringLiteral("已通知")); }));
}

TEST(DatabaseProbeTest, SqliteFilesAndFolders) {
    companions::test::EnsureGuiApp();
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("syslog.db"));
    {
        // A named connection, so the default connection is left untouched.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(good);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table syslog (msg text)"));
        db.close();
    }
    // Removed only after the scope has destroyed the QSqlDatabase handle, since Qt warns when a
    // connection that is still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    const QString junk = dir.filePath(QStringLiteral("junk.db"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file that exists but is not an SQLite database.
        f.write(QByteArray(4096, 'x'));
    }
    struct Case {
        QString path;
        bool ok;
    };
    // Valid cases are an existing database and a new file in an existing folder. Invalid ones are
    // a non-database file, a file whose folder is missing, and a folder itself.
    const Case cases[] = {
        {good, true},  {dir.filePath(QStringLiteral("new.db")), true}, // the console creates it
        {junk, false}, {dir.filePath(QStringLiteral("missing/new.db")), false}, {dir.path(), false},
    };
    for (const Case& c : cases) {
        lk::DbTarget target;
        target.database = c.path;
        const DatabaseProbe::Result r = DatabaseProbe::Try(target);
        EXPECT_EQ(r.ok, c.ok) << c.path.toStdString() << ": " << r.text.toStdString();
        // Every outcome, good or bad, comes with explanatory text.
        EXPECT_FALSE(r.text.isEmpty());
    }
    // Try reports the new file as usable without creating it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.db"))));

    DatabaseProbe probe;
    std::optional<bool> result;
    QObject::connect(&probe, &DatabaseProbe::finished,
                     [&](bool ok, const QString&) { result = ok; });
    lk::DbTarget target;
    target.database = good;
    ASSERT_TRUE(probe.Start(target));
    // A second Start while the first probe is still running is refused.
    EXPECT_FALSE(probe.Start(target));
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

} // namespace
