// The log database's worker against databases that misbehave: one that never answers, a
// server stopped and started under load, rows the database refuses.
#include "logging/LogDatabase.h"
#include "LogDbTestSupport.h"
#include "logging/AlertArchiveTable.h"
#include "logging/LogDatabaseNotices.h"
#include "logging/StartupLogStore.h"
#include "platform/DebugLog.h"
#include "shell/MainWindow.h"
#include "shell/PlaceholderPanes.h"
#include "shell/WidgetTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace lk {
namespace {

using namespace std::chrono_literals;
using test::Backend;

const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new test::WidgetsAppEnvironment);

// Collects the debug log for the life of the object.
class DebugLines {
public:
    DebugLines() {
        DebugLog::SetSink([this](const QString& text) {
            QMutexLocker lock(&mutex_);
            lines_ << text;
        });
    }
    ~DebugLines() { DebugLog::SetSink({}); }
    QStringList Lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;
};

ArchivedAlert AlertWithRule(quint32 rule) {
    ArchivedAlert a;
    a.receivedMs = QDateTime::currentMSecsSinceEpoch();
    a.logDate = 1765500000;
    a.ruleId = rule;
    a.event = "event " + QByteArray::number(rule);
    return a;
}

std::vector<qint64> Numbers(int from, int to, int step = 1) {
    std::vector<qint64> n;
    for (int i = from; i <= to; i += step)
        n.push_back(i);
    return n;
}

// A PostgreSQL "server" that takes connections and never says a word: the client library
// waits for its greeting until the connect time-out.
TEST(SilentDatabaseTest, StartCommandsAndExitStayPrompt) {
    test::ScopedScriptedBox box;
    DebugLines debug;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir app;
    test::WriteDbConf(app.path(), QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;"
                                                 "Database=x;User=x;")
                                      .arg(silent.serverPort()));
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }

    // A wait for the database would take the client's connect time-out (seconds); every
    // step here must take a small part of that.
    const qint64 kPromptMs = 2500;
    QElapsedTimer step;
    auto logs = std::make_shared<LogDatabase>();
    step.start();
    ASSERT_TRUE(OpenSystemLogAtStart(*logs, app.path()));
    SysLogEntry login;
    login.message = QStringLiteral("登录成功");
    EXPECT_TRUE(logs->WriteAudit(login));
    EXPECT_TRUE(box->Seen().empty());

    ShellSeams seams;
    seams.openLogStore = [logs](const QString& dir) { return logs->OpenStore(dir); };
    std::unique_ptr<MainWindow> mainWindow;
    seams.startupWorker = [&mainWindow, logs] {
        const QPointer<MainWindow> window = mainWindow.get();
        logs->ReadStartup(
            window, [](const SysLogRow&) {},
            [window] { window->WriteSystemLog(1, QStringLiteral("控制台启动运行")); });
    };
    seams.showTip = [](QWidget*, const QString&) { return false; };
    seams.exitPauseMs = 0;
    mainWindow = std::make_unique<MainWindow>(app.path(), std::move(seams));
    mainWindow->SetServicePort(closedPort);
    LogDatabaseNotices notices(
        logs, {[&mainWindow](const QString& text) { mainWindow->ShowStatusText(text); },
               [&mainWindow](const QString& text) { mainWindow->WriteSystemLog(1, text); }});
    mainWindow->DeferredStart();
    RecordProperty("start_ms", int(step.elapsed()));
    EXPECT_LT(step.elapsed(), kPromptMs) << "the start waited";

    qint64 slowestCommand = 0;
    for (int i = 0; i < 100; ++i) {
        step.restart();
        mainWindow->WriteSystemLog(2, QStringLiteral("command %1").arg(i));
        slowestCommand = std::max(slowestCommand, step.elapsed());
    }
    RecordProperty("slowest_command_ms", int(slowestCommand));
    EXPECT_LT(slowestCommand, kPromptMs) << "a command waited";
    EXPECT_EQ(logs->Current()->GetCounts().attempts, 0)
        << "the first connection attempt ended while the console was starting: it waited";

    // The operator is told once, in the status bar and the system log view, while the event
    // loop runs on.
    ASSERT_TRUE(test::WaitFor(
        [&] { return mainWindow->StatusText(0) == LogDatabaseNotices::UnreachableText(); }, 30000));
    auto* view = dynamic_cast<PlaceholderDetectorPane*>(mainWindow->Detectors())->SystemLogView();
    ASSERT_GE(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->text(1), LogDatabaseNotices::UnreachableText());
    test::WaitFor([] { return false; }, 1500); // a retry or two later: still told only once
    int told = 0;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        told += view->topLevelItem(i)->text(1) == LogDatabaseNotices::UnreachableText();
    EXPECT_EQ(told, 1);

    step.restart();
    mainWindow->CloseWithoutQuestions();
    EXPECT_LT(step.elapsed(), kPromptMs) << "the close steps waited";
    qint64 unwritten = -1;
    step.restart();
    EXPECT_TRUE(logs->Finish(QDeadlineTimer(LogDatabase::kExitDrain), &unwritten));
    RecordProperty("exit_ms", int(step.elapsed()));
    EXPECT_LE(step.elapsed(), std::chrono::milliseconds(LogDatabase::kExitDrain).count() + 1000);
    // Login, start, 100 commands, the notice and the exit line: nothing written, all counted.
    EXPECT_EQ(unwritten, 104);
    EXPECT_TRUE(debug.Lines().join(u'\n').contains(QStringLiteral("104")))
        << debug.Lines().join(u'\n').toStdString();
}

// Rows queued while the server is stopped wait and go in after it is back: every row once,
// in the order it was queued, and the operator hears of the stop once and of the return once.
TEST(PostgresRestartTest, RowsQueuedWhileDownArriveInOrderOnceEach) {
    test::PgCluster& pg = test::PgCluster::Shared();
    ASSERT_TRUE(pg.Ok()) << pg.Error().toStdString();
    QTemporaryDir app;
    test::WriteDbConf(app.path(), pg.ConnectionString());
    const DbTarget target = *DbTarget::Parse(pg.ConnectionString(), app.path());
    test::DbReader reader(target, {"syslog", "alerts", "log_writers"});
    ASSERT_TRUE(reader.Ok());

    LogWorkerOptions options;
    options.archive = true;
    options.firstRetry = 100ms;
    options.maxRetry = 400ms;
    auto logs = std::make_shared<LogDatabase>(options);
    ASSERT_TRUE(logs->OpenAtStart(app.path()));
    QSignalSpy told(logs.get(), &LogDatabase::reachabilityChanged);
    std::unique_ptr<SystemLogStore> store = logs->OpenStore(app.path());

    // A steady stream of alerts, and a system log row with every third one.
    int posted = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        ++posted;
        ASSERT_TRUE(logs->PostAlert(AlertWithRule(quint32(posted))));
        if (posted % 3 == 0) {
            SysLogEntry entry;
            entry.message = QString::number(posted);
            ASSERT_TRUE(store->Write(entry));
        }
    });
    feeder.start(2);
    const LogDatabaseWorker& worker = *logs->Current();
    ASSERT_TRUE(test::WaitCounts(worker, [](const auto& c) { return c.alertsWritten >= 100; }));

    ASSERT_TRUE(pg.Stop()) << pg.Error().toStdString();
    ASSERT_TRUE(test::WaitFor([&] { return told.count() == 1; }, 30000));
    const int postedBeforeReturn = posted + 200;
    ASSERT_TRUE(test::WaitFor([&] { return posted >= postedBeforeReturn; }, 30000));
    ASSERT_TRUE(pg.Start()) << pg.Error().toStdString();
    ASSERT_TRUE(test::WaitFor([&] { return told.count() == 2; }, 30000));
    feeder.stop();
    ASSERT_TRUE(test::WaitCounts(
        worker,
        [&](const auto& c) { return c.alertsWritten == posted && c.sysLogWritten == posted / 3; }))
        << "written " << worker.GetCounts().alertsWritten << " of " << posted;

    EXPECT_FALSE(told.at(0).at(0).toBool());
    EXPECT_TRUE(told.at(1).at(0).toBool());
    ASSERT_TRUE(reader.Reopen());
    EXPECT_EQ(reader.Numbers(QStringLiteral("select rule_id from alerts order by id")),
              Numbers(1, posted));
    // The table has only ever been appended to: its physical order is the order of writing.
    EXPECT_EQ(reader.Numbers(QStringLiteral("select msg from syslog order by ctid")),
              Numbers(3, posted, 3));
    EXPECT_EQ(worker.GetCounts().rejected, 0);
}

class RefusedRowTest : public ::testing::TestWithParam<Backend> {};

// A row the database refuses while it answers is left out and counted; it never holds back
// the rows behind it, and it is not mistaken for a database that is down.
TEST_P(RefusedRowTest, IsCountedAndTheOthersGoOnInOrder) {
    QTemporaryDir app;
    QString error;
    const QString connection = test::ConnectionFor(GetParam(), app.path(), error);
    ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
    test::WriteDbConf(app.path(), connection);
    const DbTarget target = *DbTarget::Parse(connection, app.path());
    test::DbReader reader(target, {"alerts", "syslog", "log_writers"});
    ASSERT_TRUE(reader.Ok());
    QSqlDatabase db = reader.Db();
    ASSERT_TRUE(AlertArchiveTable::Ensure(db, target.kind));
    QSqlQuery refuse(db);
    ASSERT_TRUE(refuse.exec(
        GetParam() == Backend::SQLite
            ? QStringLiteral("create trigger refuse666 before insert on alerts when "
                             "new.rule_id = 666 begin select raise(abort, 'refused'); end")
            : QStringLiteral("alter table alerts add constraint refuse666 check (rule_id <> 666)")))
        << refuse.lastError().text().toStdString();

    LogWorkerOptions options;
    options.archive = true;
    auto logs = std::make_shared<LogDatabase>(options);
    ASSERT_TRUE(logs->OpenAtStart(app.path()));
    QSignalSpy told(logs.get(), &LogDatabase::reachabilityChanged);
    for (quint32 rule : {1, 2, 3, 666, 5, 6})
        ASSERT_TRUE(logs->PostAlert(AlertWithRule(rule)));
    const LogDatabaseWorker& worker = *logs->Current();
    ASSERT_TRUE(test::WaitCounts(worker, [](const auto& c) { return c.alertsPending == 0; }));
    for (quint32 rule : {7, 8})
        ASSERT_TRUE(logs->PostAlert(AlertWithRule(rule)));
    ASSERT_TRUE(test::WaitCounts(worker, [](const auto& c) { return c.alertsPending == 0; }));

    EXPECT_EQ(reader.Numbers(QStringLiteral("select rule_id from alerts order by id")),
              (std::vector<qint64>{1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(worker.GetCounts().rejected, 1);
    EXPECT_EQ(worker.GetCounts().alertsWritten, 7);
    EXPECT_EQ(told.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, RefusedRowTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         test::BackendName);

} // namespace
} // namespace lk
