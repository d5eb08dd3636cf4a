// The console program itself: alerts waiting in a full archive queue when it is told to end
// (SIGTERM) are all in the database when it has ended.
#include "ArchiveTestSupport.h"
#include "FakeService.h"
#include "messaging/MessageTypes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

// Builds a path in the build's binary directory, where the console, acctmgr and the logging
// library are found.
QString Program(const char* name) {
    return QStringLiteral(LARKSPUR_BIN_DIR) + u'/' + QString::fromLatin1(name);
}

// Runs a tool to its end; false when it fails.
bool RunTool(const QStringList& arguments, const QByteArray& input = {}) {
    // Only acctmgr is run. Merged channels make the failure message carry its error output as
    // well.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(Program("acctmgr"), arguments);
    if (!tool.waitForStarted(10000))
        return false;
    // The input is written and the write channel closed, so a tool reading a password from stdin
    // sees end of input.
    tool.write(input);
    tool.closeWriteChannel();
    // A crash, a non-zero exit or more than 30 seconds counts as failure.
    const bool ok = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
                    tool.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << tool.readAll().toStdString();
    return ok;
}

// Rescans every frame the fake service has received on each call, because WaitFor polls it while
// frames keep arriving.
size_t FramesOfType(test::FakeService& service, quint32 type) {
    size_t n = 0;
    for (size_t i = 0; i < service.frames.size(); ++i)
        n += service.Decoded(i).type == type;
    return n;
}

TEST(ArchiveExitTest, AFullQueueIsWrittenBeforeTheConsoleEndsOnTermination) {
    test::EnsureApp();
    // The queue limit written to archive.conf equals the number of alerts sent, so the stalled
    // queue fills exactly and none is dropped.
    constexpr int kAlerts = 3000;
    QTemporaryDir app;
    QDir dir(app.path());
    // A minimal installation: the folders, class.conf and the logging library the console loads
    // from bin.
    for (const char* sub : {"etc", "log", "bin"})
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(sub)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR "/share/etc/class.conf"),
                            app.filePath(QStringLiteral("etc/class.conf"))));
    ASSERT_TRUE(QFile::copy(Program("liblogscribe.so"),
                            app.filePath(QStringLiteral("bin/liblogscribe.so"))));
    // The database path is relative; DbTarget::Parse resolves it against the app path, so the
    // console and the test open the same file.
    const QString connection = QStringLiteral("Driver=QSQLITE;Database=log/syslog.db;");
    test::WriteDbConf(app.path(), connection);
    {
        QFile conf(app.filePath(QStringLiteral("etc/archive.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("queue_limit=" + QByteArray::number(kAlerts) + "\n");
    }
    const QString password = QStringLiteral("Exit-test-7391");
    ASSERT_TRUE(RunTool({"--app-path", app.path(), "init"}));
    // The admin's password is fed to acctmgr on stdin, followed by a newline.
    ASSERT_TRUE(RunTool({"--app-path", app.path(), "add", "admin", "--group",
                         QStringLiteral("管理员"), "--authmode", "both"},
                        password.toUtf8() + '\n'));
    const QString passwordFile = app.filePath(QStringLiteral("etc/password"));
    {
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(password.toUtf8() + '\n');
        // Owner-only permissions are set on the password file the console reads through
        // --password-file.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    test::FakeService service;
    QProcess console;
    console.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI console run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(env);
    console.start(Program("larkspur-console"),
                  {"--app-path", app.path(), "--toi-port", QString::number(service.Port()),
                   "--login-user", "admin", "--password-file", passwordFile});
    // A Register frame shows that the console has connected to the fake service.
    ASSERT_TRUE(test::WaitFor([&] { return FramesOfType(service, TOIType::Register) > 0; }, 60000))
        << console.readAll().toStdString();

    // The archive's table exists once the console's worker has opened the database; then the
    // test holds the database so that nothing can be written.
    const DbTarget target = *DbTarget::Parse(connection, app.path());
    test::DbReader holder(target, {}, QStringLiteral("holder"));
    ASSERT_TRUE(test::WaitFor([&] {
        return holder.Column(QStringLiteral("select count(*) from sqlite_master where name = "
                                            "'alerts'")) == QStringList{"1"};
    }));
    QSqlQuery hold(holder.Db());
    // An exclusive transaction blocks every other writer, so the console's alerts can only pile up
    // in its queue.
    ASSERT_TRUE(hold.exec(QStringLiteral("begin exclusive")));

    // Rule numbers 1 to kAlerts follow the send order, so the final check can verify order as well
    // as count.
    for (int rule = 1; rule <= kAlerts; ++rule) {
        const QByteArray body = test::NetworkAlertBody(
            {"131073", "0", "167838211", "1024", "3232235777", "80", "", "", "3",
             QByteArray::number(rule), "1", "1765500000", "0", "0", "", "exit test"});
        service.Send(TOIType::Alert, quint32(rule), body.constData(), ObjType::NetworkDetector);
    }
    // The console answers the service's call for detectors after every alert before it.
    const size_t broadcasts = FramesOfType(service, TOIType::GetInfo);
    service.Send(TOIType::Info, 1, "", ObjType::IdsChannel);
    ASSERT_TRUE(test::WaitFor(
        [&] { return FramesOfType(service, TOIType::GetInfo) >= broadcasts + 3; }, 60000));

    // The console is terminated while the database is still held. The 1.5-second pause lets
    // shutdown begin with writes blocked, and the commit then lets it drain the queue.
    console.terminate(); // SIGTERM
    test::WaitFor([] { return false; }, 1500);
    ASSERT_TRUE(hold.exec(QStringLiteral("commit")));
    ASSERT_TRUE(test::WaitFor([&] { return console.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0) << console.readAll().toStdString();

    const std::vector<qint64> rules =
        holder.Numbers(QStringLiteral("select rule_id from alerts order by id"));
    // An exact count, and each rule equal to its position plus one, show that no alert was lost,
    // duplicated or reordered.
    ASSERT_EQ(rules.size(), size_t(kAlerts));
    for (int i = 0; i < kAlerts; ++i)
        ASSERT_EQ(rules[size_t(i)], i + 1);
}

} // namespace
} // namespace lk
