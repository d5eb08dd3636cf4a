/*
 * Checks Launcher::StartCompanion and IsRunning against small shell scripts placed in the bin
 * folder of a temporary installation, then FreeDiskBytes and the GuardedApplication event guard.
 * One fixture script records its working folder and arguments; another is left without execute
 * permission. A companion name is expected to lose its .exe ending and to run from the bin folder
 * with each argument passed whole. A name is refused when the program is missing or not
 * executable, or when the name has a folder part.
 */
#include "platform/Launcher.h"
#include "PlatformTestApp.h"
#include "QtTestSupport.h"
#include "platform/DebugLog.h"
#include "platform/DiskSpace.h"
#include "platform/GuardedApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace lk;
using lk::test::WaitFor;

namespace {

class LauncherTest : public testing::Test {
protected:
    void SetUp() override {
        lk::test::EnsureGuiApp();
        ASSERT_TRUE(app.isValid());
        QDir(app.path()).mkpath(QStringLiteral("bin"));
        // The script writes to a .tmp file and then renames it, so the output file appears whole
        // and is never read half written.
        output = app.filePath(QStringLiteral("args.txt"));
        // Writes its working folder and arguments, one per line, so the test sees exactly
        // what arrived (no shell ever splits them).
        WriteProgram("rulepull",
                     "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                         output.toUtf8() + ".tmp' && mv '" + output.toUtf8() + ".tmp' '" +
                         output.toUtf8() + "'\n",
                     true);
        // Left without execute permission, so starting it must fail even though the file exists.
        WriteProgram("netecho", "#!/bin/sh\nexit 0\n", false);
    }
    void WriteProgram(const QString& name, const QByteArray& text, bool executable) {
        QFile f(app.filePath(QStringLiteral("bin/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // Owner read and write only; execute is added just for the scripts that must run.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        f.setPermissions(p);
    }

    QTemporaryDir app;
    QString output;
};

TEST_F(LauncherTest, StartsCompanionFromBinWithItsArguments) {
    ASSERT_TRUE(Launcher::StartCompanion(app.path(), QStringLiteral("rulepull.exe"),
                                         {QStringLiteral("-auto"), QStringLiteral("a b; c")}));
    // The script runs on its own, so the test polls until its output appears.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(output); }));
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Uses canonicalPath because pwd prints the resolved folder, which may differ from the
    // temporary path if that path passes through links.
    const QString binDir = QDir(app.filePath(QStringLiteral("bin"))).canonicalPath();
    EXPECT_EQ(QString::fromUtf8(f.readAll()), binDir + QStringLiteral("\n-auto\na b; c\n"));
}

TEST_F(LauncherTest, ReportsWhetherTheStartedProgramStillRuns) {
    const QString gate = app.filePath(QStringLiteral("gate"));
    // Loops until the gate file exists, so the process is certainly alive when IsRunning is first
    // asked.
    WriteProgram("cfgdesk",
                 "#!/bin/sh\nwhile [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.05; done\n", true);
    qint64 pid = 0;
    ASSERT_TRUE(Launcher::StartCompanion(app.path(), QStringLiteral("cfgdesk.exe"), {}, &pid));
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(Launcher::IsRunning(pid));
    QFile(gate).open(QIODevice::WriteOnly);
    EXPECT_TRUE(WaitFor([&] { return !Launcher::IsRunning(pid); }));
    // A pid of 0 is expected to report not running.
    EXPECT_FALSE(Launcher::IsRunning(0));
}

TEST_F(LauncherTest, RefusesMissingAndUnsafeNames) {
    // A missing program, one without execute permission, names with a folder part, a bare .exe and
    // an empty name must all fail.
    const QStringList names = {"Tallyglass.exe", "netecho.exe", "../bin/rulepull",
                               "bin/rulepull",   ".exe",        ""};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(Launcher::StartCompanion(app.path(), name));
    }
    // The .exe ending is dropped whatever its case, and the rest keeps its case: SV.EXE maps to
    // /opt/lk/bin/SV.
    EXPECT_EQ(Launcher::CompanionPath(QStringLiteral("/opt/lk"), QStringLiteral("SV.EXE")),
              QStringLiteral("/opt/lk/bin/SV"));
}

TEST(DiskSpaceTest, FreeBytesOfExistingPathsOnly) {
    QTemporaryDir dir;
    EXPECT_GT(FreeDiskBytes(dir.path()), 0);
    // -1 marks a path that does not exist, and also an empty path.
    EXPECT_EQ(FreeDiskBytes(dir.filePath(QStringLiteral("no/such/folder"))), -1);
    EXPECT_EQ(FreeDiskBytes(QString()), -1);
}

} // namespace

namespace {

// Throws out of its event handler, as a faulty handler of the console would.
class FaultyReceiver : public QObject {
public:
    int handled = 0;
    // Only User events throw; every other event goes to the normal handler, so the object still
    // works.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++handled;
            throw std::runtime_error("unknown object");
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(GuardedApplicationTest, AnErrorInAnEventEndsThatEventOnly) {
    lk::test::EnsureGuiApp();
    auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QStringList logged;
    // The sink collects log lines into the local list. It is cleared before the list goes out of
    // scope.
    DebugLog::SetSink([&logged](const QString& text) { logged << text; });
    FaultyReceiver receiver;
    const int before = app->CaughtCount();
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    DebugLog::SetSink({});
    EXPECT_EQ(receiver.handled, 2); // the second event still arrived
    // Compared as a difference, because the application object and its counter are shared with
    // other tests.
    EXPECT_EQ(app->CaughtCount() - before, 2);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].contains("unknown object")) << logged[0].toStdString();
}
