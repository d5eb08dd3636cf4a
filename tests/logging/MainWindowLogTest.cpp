/*
 * Drives a real main window built over a temporary installation and checks what reaches the
 * session file and the syslog table. The installation holds the session writer library copied from
 * the build and a db.conf naming a SQLite database. SetUp opens the LogDatabase before the window
 * exists, and the window reaches it only through the openLogStore seam, so the test and the window
 * share one LogDatabase. Messages() belongs at the end of a test: it finishes all pending writes
 * and then reads the table through a connection of its own.
 */
#include "QtTestSupport.h"
#include "logging/LogDatabase.h"
#include "logging/SessionLogCommands.h"
#include "logging/SessionLogParts.h"
#include "shell/MainWindow.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

// Registers the widgets application environment at static initialisation, so the application
// exists before any test builds a window.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new test::WidgetsAppEnvironment);

// The main window over an installation with the session log writer and a SQLite log database,
// wired the way the program wires them.
class MainWindowLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(app_.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(app_.path()).mkpath(QStringLiteral("etc")));
        // Without this library the session log cannot open, and the first test's IsOpen assertion
        // fails.
        ASSERT_TRUE(QFile::copy(QStringLiteral(LARKSPUR_BIN_DIR "/liblogscribe.so"),
                                app_.filePath(QStringLiteral("bin/liblogscribe.so"))));
        // Messages() opens syslog.db directly under the installation folder, so the test relies on
        // this relative name resolving there.
        WriteDbConf(QStringLiteral("Driver=QSQLITE;Database=syslog.db;"));
        logs_ = std::make_shared<LogDatabase>();
        // Opened before the window is built, so the window's first call through the openLogStore
        // seam finds a database that is already started.
        ASSERT_TRUE(logs_->OpenAtStart(app_.path()));

        ShellSeams seams;
        sessionLog_ = std::make_shared<XmlSessionLog>();
        // One session log object is shared by the parts handed to the window, the commands object
        // and the test's own checks.
        seams.parts = std::make_shared<SessionLogParts>(app_.path(), nullptr, sessionLog_);
        // The lambda holds its own shared pointer, so the LogDatabase lives as long as the window
        // keeps the seam.
        seams.openLogStore = [logs = logs_](const QString& dir) { return logs->OpenStore(dir); };
        seams.exitPauseMs = 0;
        window_ = std::make_unique<MainWindow>(app_.path(), std::move(seams));
        sessionCommands_ = std::make_unique<SessionLogCommands>(sessionLog_);
        // This wiring is what lets the first test find and trigger the MenuClearSession action.
        sessionCommands_->Connect(*window_);
        box_->Clear(); // the missing class.conf
    }

    // The second test rewrites this file mid-run to give the window new settings; the short
    // element and attribute names are the ones this settings reader is expected to accept.
    void WriteDbConf(const QString& connection) {
        QFile file(app_.filePath(QStringLiteral("etc/db.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<c><defaultdatabase n=\"db\"/><db c=\"" + connection.toUtf8() + "\"/></c>");
    }

    QStringList Messages() {
        // Finish waits up to 20 seconds for queued entries, so the rows read below include
        // everything logged before the call. Each row comes back as "source:msg" in insertion
        // order.
        EXPECT_TRUE(logs_->Finish(QDeadlineTimer(20000)));
        QStringList messages;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(app_.filePath(QStringLiteral("syslog.db")));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            q.exec(QStringLiteral("select source, msg from syslog order by rowid"));
            while (q.next())
                messages << q.value(0).toString() + u':' + q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return messages;
    }

    QByteArray SessionFile() {
        QFile file(app_.filePath(QStringLiteral("log/tcpsession.xml")));
        // An empty result when the file is missing or unreadable makes the contains checks fail
        // instead of crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir app_;
    std::shared_ptr<LogDatabase> logs_;
    std::shared_ptr<XmlSessionLog> sessionLog_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SessionLogCommands> sessionCommands_;
    test::ScopedScriptedBox box_;
};

TEST_F(MainWindowLogTest, SessionRecordsReachTheLogAndTheMenuEmptiesIt) {
    ASSERT_TRUE(sessionLog_->IsOpen());
    // The session records as the message handler announces them.
    emit window_->Reports().sessionDataReceived("<session seq=\"1\"/>");
    emit window_->Reports().sessionDataReceived("<session seq=\"2\"/>");
    EXPECT_TRUE(SessionFile().contains("<session seq=\"1\"/>\n<session seq=\"2\"/>"));

    auto* clear = window_->findChild<QAction*>(QStringLiteral("MenuClearSession"));
    ASSERT_TRUE(clear);
    clear->trigger();
    // Clearing removes every record but keeps the root element, so the file stays a valid
    // document.
    EXPECT_FALSE(SessionFile().contains("<session"));
    EXPECT_TRUE(SessionFile().contains("<root>"));

    window_->CloseWithoutQuestions();
    EXPECT_FALSE(sessionLog_->IsLoaded()) << "the writer library stayed loaded after the exit";
}

TEST_F(MainWindowLogTest, NewDatabaseSettingsReachTheAuditWriterAndOnlyUnusableOnesWarn) {
    ASSERT_TRUE(window_->HasLogStore());
    SysLogEntry audit;
    audit.message = QStringLiteral("登录成功");
    EXPECT_TRUE(logs_->WriteAudit(audit));
    window_->WriteSystemLog(2, QStringLiteral("before"));

    // Settings naming a database that is down: no box holds the console, the worker keeps
    // trying, and what is written waits for it.
    WriteDbConf(QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=x;User=x;"));
    // This is the call through which the window takes up the rewritten db.conf. Port 1 on
    // localhost stands for a database that is named but not reachable.
    window_->OnCopyData(3, {});
    EXPECT_TRUE(box_->Seen().empty());
    EXPECT_TRUE(window_->HasLogStore());
    // The write is accepted because a worker exists for the unreachable database. Its row waits
    // there and never reaches syslog.db.
    EXPECT_TRUE(logs_->WriteAudit(audit));

    // Settings naming no usable database: the warning, and the console runs on without one.
    WriteDbConf(QStringLiteral("Driver=QODBC;Database=x;"));
    window_->OnCopyData(3, {});
    // Only an unusable driver brings up the box, and exactly one box.
    ASSERT_EQ(box_->Seen().size(), 1u);
    EXPECT_EQ(box_->Seen()[0].text, QStringLiteral("初使化系统数据库失败，停止记录系统日志"));
    EXPECT_FALSE(window_->HasLogStore());
    window_->WriteSystemLog(2, QStringLiteral("without a database"));
    // With no store held, the audit hook refuses the write.
    EXPECT_FALSE(logs_->WriteAudit(audit));

    // Only the two rows written while SQLite was current appear: the audit with its fixed source,
    // then the console's entry. The row written with no database is gone.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("审计系统:登录成功"),
                                       QStringLiteral("中央控制台:before")}));
}

} // namespace
} // namespace lk
