/*
 * Runs the built Tallyglass program as a child process against a fresh test installation and
 * checks its exit code, standard output, standard error and the CSV file it writes. RunTallyglass
 * controls the environment and the working folder, waits for the program to finish and collects
 * the results into an Outcome. The parameterised fixture repeats each export test for the SQLite
 * and PostgreSQL backends, and Fill must run first whenever a test expects rows. Across these
 * tests, exit 0 means rows were written, 1 means the log database could not be read, and 2 means a
 * bad command line, reported along with the usage text.
 */
#include "ArchiveFixture.h"
#include "QtTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using test::ArchiveInstall;
using test::Backend;

// The code stays -1 when the program did not finish in time or did not exit normally, so any
// expected exit code fails to match.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// The built program, started as the console starts it or as an operator types it.
Outcome RunTallyglass(const QStringList& args, const QString& workingDir = QDir::tempPath()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program must find its installation from --app-path or from its working folder, never
    // from the variable the tester's shell may have set.
    env.remove(QStringLiteral("LARKSPUR_APP_PATH"));
    // Without DISPLAY, the run does not depend on the tester's X display.
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(LARKSPUR_BIN_DIR "/Tallyglass"), args);
    Outcome outcome;
    // Waits up to 120000 ms (two minutes); on a timeout or a crash the streams are not read and
    // both stay empty.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.code = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

class ExportCommandTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        lk::test::EnsureApp();
        // Each test gets its own installation for the backend under test, and SetUp stops if that
        // installation reports an error.
        install_ = std::make_unique<ArchiveInstall>(GetParam());
        ASSERT_TRUE(install_->Error().isEmpty()) << install_->Error().toStdString();
        // The export target sits inside the installation folder, so it goes away with the
        // installation.
        csv_ = install_->AppPath() + QStringLiteral("/out.csv");
    }
    // Creates the alerts table and inserts the six sample alerts; an Insert that returns 0 counts
    // as a failure and stops the test.
    void Fill() {
        ASSERT_TRUE(install_->CreateAlerts()) << install_->Error().toStdString();
        for (const test::SampleAlert& a : test::SixAlerts())
            ASSERT_NE(install_->Insert(a), 0) << install_->Error().toStdString();
    }
    std::unique_ptr<ArchiveInstall> install_;
    QString csv_;
};

TEST_P(ExportCommandTest, WritesTheFilteredRowsAndTheirNumber) {
    Fill();
    const Outcome run = RunTallyglass({"--app-path", install_->AppPath(), "--export", csv_, "--src",
                                       "10.1.0.0/16", "--to", "2026-03-01 23:59:59"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("2 rows written to %1\n").arg(csv_));
    QFile file(csv_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "logdate,detector,rule_id,event,severity,src,src_port,"
                                         "dst,dst_port,count,filtered\r\n"
                                         "2026-03-01 08:30:00,10.10.0.11,10002,SCAN nmap,2,"
                                         "10.1.9.9,4000,192.168.1.11,22,5,1\r\n"
                                         "2026-03-01 08:00:00,10.10.0.11,10001,WEB-IIS cmd.exe,"
                                         "3,10.1.2.3,1025,192.168.1.10,80,1,0\r\n"));
}

TEST_P(ExportCommandTest, AnUnreadableDatabaseExitsWithOneAndItsReason) {
    // No alerts table yet.
    Outcome run = RunTallyglass({"--app-path", install_->AppPath(), "--export", csv_});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(u"no table \"alerts\"")) << run.err.toStdString();

    // A database that is down (nothing listens) or missing.
    install_->WriteDbConf(
        GetParam() == Backend::SQLite
            ? QStringLiteral("Driver=QSQLITE;Database=log/missing.db;")
            : QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=postgres;User=x;"));
    run = RunTallyglass({"--app-path", install_->AppPath(), "--export", csv_});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(u"cannot open the log database")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(csv_));
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportCommandTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL));

// Each case has a malformed value, an inverted time range, an unknown option, or a filter given
// without --export; every one must exit with 2 before any file is written.
TEST(ExportCommandLineTest, BadArgumentsExitWithTwo) {
    const QString csv = QDir::tempPath() + QStringLiteral("/tallyglass-never-written.csv");
    const QList<QStringList> cases = {
        {"--export"},
        {"--export", csv, "--src", "10.0.0.0/33"},
        {"--export", csv, "--dst", "10.0.0"},
        {"--export", csv, "--from", "2026-03-02 00:00:00", "--to", "2026-03-01 00:00:00"},
        {"--export", csv, "--from", "2026-13-01 00:00:00"},
        {"--export", csv, "--rule", "abc"},
        {"--export", csv, "--unknown"},
        {"--src", "10.0.0.0/8"},
    };
    for (const QStringList& args : cases) {
        const Outcome run = RunTallyglass(args);
        EXPECT_EQ(run.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(u"usage: Tallyglass")) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(csv));
}

TEST(ExportCommandLineTest, FindsTheInstallationFromItsBinFolder) {
    lk::test::EnsureApp();
    ArchiveInstall install(Backend::SQLite);
    ASSERT_TRUE(install.CreateAlerts());
    ASSERT_NE(install.Insert(test::SixAlerts().first()), 0);
    ASSERT_TRUE(QDir(install.AppPath()).mkpath(QStringLiteral("bin")));
    const Outcome run =
        RunTallyglass({"--export", "../out.csv"}, install.AppPath() + QStringLiteral("/bin"));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(install.AppPath() + QStringLiteral("/out.csv")));
}

} // namespace
} // namespace tallyglass
