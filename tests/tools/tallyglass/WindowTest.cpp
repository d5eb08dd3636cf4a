/*
 * Drives the alert analysis window and its query runner against an SQLite archive that SetUp seeds
 * with 456 alerts and one system log entry. Results arrive some time after each request, so every
 * step polls with WaitFor until a row count or an idle QueryStatus shows up, within kPatienceMs.
 * The tests cover paging, filtering, details and CSV export in the history view, and the summary's
 * clicks narrowing that history. They also cover the system log's default range, errors shown in
 * the view instead of rows, and the cancelling of running and queued requests.
 */
#include "ArchiveFixture.h"
#include "QtTestSupport.h"
#include "shell/WidgetTestSupport.h"
#include "tallyglass/AlertRecordDialog.h"
#include "tallyglass/AnalysisWindow.h"
#include "tallyglass/HistoryView.h"
#include "tallyglass/QueryRunner.h"
#include "tallyglass/QueryStatus.h"
#include "tallyglass/SummaryView.h"
#include "tallyglass/SysLogView.h"

#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using lk::test::WaitFor;
using test::ArchiveInstall;
using test::Backend;

// Registering the environment is the only purpose of this variable: it runs before main, and gtest
// owns and deletes the environment, giving every test the widgets application that the windows
// need.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// Sixty seconds per wait; WaitFor returns false once it runs out, which fails the ASSERT around
// it.
constexpr int kPatienceMs = 60000;

class AnalysisWindowTest : public ::testing::Test {
protected:
    // Each ASSERT returns from SetUp at once, and gtest then skips the test body, so no test runs
    // on a half-filled archive.
    void SetUp() override {
        ASSERT_TRUE(install_.Error().isEmpty()) << install_.Error().toStdString();
        ASSERT_TRUE(install_.CreateAlerts()) << install_.Error().toStdString();
        QSqlDatabase db = install_.Writer();
        // The 456 inserts share one transaction, so they commit together instead of one by one.
        ASSERT_TRUE(db.transaction());
        // 450 alerts of one day, a minute apart, then the fixture's six.
        test::SampleAlert a = test::SixAlerts().first();
        const QDateTime start(QDate(2026, 2, 27), QTime(0, 0));
        for (int i = 0; i < 450; ++i) {
            // Minute i of the day: i = 449 gives 07:29:00, the newest of these generated alerts.
            a.logdate = start.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            a.src = QStringLiteral("10.9.%1.%2").arg(i % 3).arg(1 + i % 7);
            ASSERT_NE(install_.Insert(a), 0) << install_.Error().toStdString();
        }
        // The six fixture alerts follow the generated ones; the filter and details checks below
        // rely on them.
        for (const test::SampleAlert& six : test::SixAlerts())
            ASSERT_NE(install_.Insert(six), 0) << install_.Error().toStdString();
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(install_.CreateSysLog());
        ASSERT_TRUE(install_.InsertSysLog("2026-03-01 08:00:00", 1, QStringLiteral("中央控制台"),
                                          QStringLiteral("admin"), QStringLiteral("控制台启动")));
    }

    // The views give no completion signal the tests use, so a status that is no longer running
    // marks the end of a query.
    static bool Idle(const QueryStatus& status) { return !status.Running(); }

    // Each test gets its own SQLite installation, built as the fixture is constructed; SetUp first
    // checks its Error().
    ArchiveInstall install_{Backend::SQLite};
};

TEST_F(AnalysisWindowTest, HistoryPagesFiltersShowsAndExports) {
    AnalysisWindow window(install_.AppPath());
    window.show();
    HistoryView& history = window.History();
    // An empty filter matches everything, and the first page holds 200 of the 456 rows.
    history.ApplyFilter({});
    ASSERT_TRUE(WaitFor([&] { return history.Model().rowCount() == 200; }, kPatienceMs))
        << history.Status().Text().toStdString();
    // Row 0 is the newest alert, so the newest fixture alert sorts above the 450 generated ones.
    EXPECT_EQ(history.Model().Row(0).event, QStringLiteral("SCAN nmap")); // the newest
    // Times, addresses and numbers show whole; only the event name may be cut short.
    const QAbstractItemView* table = history.findChild<QTableView*>(QStringLiteral("alertTable"));
    ASSERT_NE(table, nullptr);
    // A column's width is compared with the width its contents ask for, so only the event column
    // may be narrower than its text.
    const auto* columns = static_cast<const QTableView*>(table);
    for (int column = 0; column < AlertTableModel::ColumnCount; ++column) {
        if (column == AlertTableModel::Event)
            continue;
        EXPECT_GE(columns->columnWidth(column), table->sizeHintForColumn(column)) << column;
    }

    // Each move waits for idle before the next one, so the second Older pages on from the first
    // instead of racing it.
    history.Move(PageMove::Older);
    ASSERT_TRUE(WaitFor([&] { return Idle(history.Status()); }, kPatienceMs));
    history.Move(PageMove::Older);
    ASSERT_TRUE(WaitFor([&] { return Idle(history.Status()); }, kPatienceMs));
    ASSERT_EQ(history.Model().rowCount(), 56); // 456 rows: 200, 200, 56
    // The last of the 56 rows on the oldest page is the first generated alert, at 00:00.
    EXPECT_EQ(history.Model().Row(55).logdate, QDateTime(QDate(2026, 2, 27), QTime(0, 0)));
    history.Move(PageMove::Newest);
    // Returning to the newest page brings back a full 200 rows before the filter is applied.
    ASSERT_TRUE(WaitFor([&] { return history.Model().rowCount() == 200; }, kPatienceMs));

    AlertFilter detector;
    detector.detector = QStringLiteral("10.10.0.12");
    history.ApplyFilter(detector);
    // Only two alerts of the archive carry this detector address, so the filter replaces the 200
    // rows with 2.
    ASSERT_TRUE(WaitFor([&] { return history.Model().rowCount() == 2; }, kPatienceMs));

    history.ShowDetails(0);
    ASSERT_TRUE(
        WaitFor([&] { return history.Details() && history.Details()->isVisible(); }, kPatienceMs));
    // The details dialog opens for row 0 and shows that alert's text as HTML.
    EXPECT_TRUE(history.Details()->Html().contains(u"FTP 'site exec'"));

    const QString csv = install_.AppPath() + QStringLiteral("/history.csv");
    // The export writes the rows of the current filter, the same 2, so the status reports 2
    // exported rows.
    history.ExportTo(csv);
    ASSERT_TRUE(WaitFor([&] { return Idle(history.Status()); }, kPatienceMs));
    EXPECT_TRUE(history.Status().Text().contains(u"已导出 2 条"))
        << history.Status().Text().toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Three line ends for two exported rows: the file has one line more than the rows.
    EXPECT_EQ(file.readAll().count('\n'), 3);
}

TEST_F(AnalysisWindowTest, SummaryNarrowsTheHistoryToWhatWasClicked) {
    AnalysisWindow window(install_.AppPath());
    window.show();
    AlertFilter day;
    day.from = QDateTime(QDate(2026, 2, 27), QTime(0, 0));
    day.to = QDateTime(QDate(2026, 2, 27), QTime(23, 59, 59));
    window.History().ApplyFilter(day);
    // The filter stays at the whole of 2026-02-27, so the six fixture alerts fall outside it and
    // the total is 450.
    window.Tabs().setCurrentWidget(&window.Summary()); // shown: it reads the summary
    SummaryView& summary = window.Summary();
    ASSERT_TRUE(WaitFor([&] { return summary.Summary().total == 450; }, kPatienceMs))
        << summary.Status().Text().toStdString();
    // Hourly bars: 450 minutes from 00:00 fill hours 0 to 6 with 60 each and hour 7 with the
    // remaining 30.
    ASSERT_EQ(summary.Bars().size(), 8); // 450 minutes: 00:00 to 07:29
    EXPECT_EQ(summary.Bars().at(7).count, 30);

    // The top source is read before the click, since the click must narrow the history to exactly
    // that address.
    const QString top = summary.Summary().sources.first().key;
    summary.ClickEntry(SummaryView::List::Sources, 0);
    // Clicking a summary entry switches the window to the history tab.
    EXPECT_EQ(window.Tabs().currentWidget(), &window.History());
    HistoryView& history = window.History();
    ASSERT_TRUE(WaitFor([&] { return Idle(history.Status()) && history.Model().rowCount() > 0; },
                        kPatienceMs));
    for (const AlertListRow& row : history.Model().Rows())
        EXPECT_EQ(row.src, top);
    // The source click adds to the day's filter instead of replacing it, so the start of the day
    // stays.
    EXPECT_EQ(history.Filter().from, day.from);

    window.Tabs().setCurrentWidget(&summary);
    ASSERT_TRUE(WaitFor([&] { return Idle(summary.Status()); }, kPatienceMs));
    // Bar 7 is the hour 07:00–07:59:59, so the history filter's range becomes that hour and each
    // row returned lies in it.
    summary.ClickBar(7);
    ASSERT_TRUE(WaitFor([&] { return Idle(history.Status()); }, kPatienceMs));
    EXPECT_EQ(history.Filter().from, QDateTime(QDate(2026, 2, 27), QTime(7, 0)));
    EXPECT_EQ(history.Filter().to, QDateTime(QDate(2026, 2, 27), QTime(7, 59, 59)));
    for (const AlertListRow& row : history.Model().Rows())
        EXPECT_EQ(row.logdate.time().hour(), 7);
}

// The extra entry is written one hour before the current time, so it always falls within the
// default range.
TEST_F(AnalysisWindowTest, SystemLogShowsTheBarsDefaultRange) {
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(install_.InsertSysLog(now.addSecs(-3600).toString(format), 2,
                                      QStringLiteral("审计系统"), QStringLiteral("O'Brien"),
                                      QStringLiteral("登录失败")));
    AnalysisWindow window(install_.AppPath());
    // Start() loads the system log without an explicit range; the fixture's 2026-03-01 entry
    // counts only while it lies within 7 days of the current date.
    window.Start(); // the last 7 days: the fixture's entry of 2026-03-01 only if that is recent
    SysLogView& log = window.SysLog();
    ASSERT_TRUE(WaitFor([&] { return log.Model().rowCount() > 0; }, kPatienceMs))
        << log.Status().Text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Idle(log.Status()); }, kPatienceMs));
    const QDateTime fixtureEntry(QDate(2026, 3, 1), QTime(8, 0));
    // This is the same 7-day rule computed here: 2 rows when the fixture entry is in range,
    // otherwise just the entry from an hour ago.
    const int expected = fixtureEntry >= now.addDays(-7) ? 2 : 1;
    ASSERT_EQ(log.Model().rowCount(), expected);
    // The newest row comes first, and the apostrophe in the user name must come back unchanged.
    EXPECT_EQ(log.Model().Rows().first().msg, QStringLiteral("登录失败"));
    EXPECT_EQ(log.Model().Rows().first().user, QStringLiteral("O'Brien"));
}

// The installation has no alerts table; each case must end with a status text giving the reason
// and an empty model.
TEST(AnalysisWindowFailureTest, ADatabaseThatCannotBeReadIsReportedInTheView) {
    ArchiveInstall install(Backend::SQLite); // no alerts table
    const std::pair<QString, const char*> cases[] = {
        {{}, "没有“alerts”表"},
        {QStringLiteral("Driver=QSQLITE;Database=log/missing.db;"), "无法打开日志数据库"},
    };
    // Both cases share one installation, so the second case's connection is still in place when
    // the window after the loop is created.
    for (const auto& [connection, reason] : cases) {
        // An empty connection keeps the installation's own database, which lacks the alerts table;
        // the second case points at a database file that does not exist.
        if (!connection.isEmpty())
            install.WriteDbConf(connection);
        AnalysisWindow window(install.AppPath());
        window.History().ApplyFilter({});
        ASSERT_TRUE(WaitFor([&] { return !window.History().Status().Running(); }, kPatienceMs));
        EXPECT_TRUE(window.History().Status().Text().contains(QString::fromUtf8(reason)))
            << window.History().Status().Text().toStdString();
        EXPECT_EQ(window.History().Model().rowCount(), 0);
    }
    // A range whose start is later than its end must be reported by text, although the database
    // configured here also cannot be opened.
    AnalysisWindow window(install.AppPath());
    AlertFilter backwards;
    backwards.from = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
    backwards.to = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    window.History().ApplyFilter(backwards);
    ASSERT_TRUE(WaitFor([&] { return !window.History().Status().Running(); }, kPatienceMs));
    EXPECT_TRUE(window.History().Status().Text().contains(u"开始时间晚于结束时间"));
}

// One export runs on the runner's worker while one page waits behind it. Both are cancelled, and
// only a page requested afterwards may be answered.
TEST(QueryRunnerTest, CancelsQueuedAndRunningRequests) {
    ArchiveInstall install(Backend::SQLite);
    ASSERT_TRUE(install.CreateAlerts());
    // Enough rows that their export takes far longer than the two calls to cancel it.
    QSqlQuery fill(install.Writer());
    // A recursive CTE generates 200000 rows in a single statement, each with its own rule_id and
    // event.
    ASSERT_TRUE(fill.exec(QStringLiteral(
        "INSERT INTO alerts (received, logdate, console, detector, detector_type, rule_id, event, "
        "\"groups\", actions, action_state, count, severity, src, src_port, dst, dst_port, "
        "src_mac, dst_mac, src_num, dst_num, raw, filtered) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "SELECT '2026-03-01T00:00:00', '2026-03-01T00:00:00', '10.10.0.1', '10.10.0.11', 1, i, "
        "'event ' || i, 3, 1, 0, 1, 3, '10.1.2.3', 80, '10.1.2.4', 80, '', '', 167838211, "
        "167838212, NULL, 0 FROM n")));

    QueryRunner runner(install.AppPath());
    QObject context;
    QList<quint64> cancelled;
    QList<quint64> answered;
    QObject::connect(runner.Worker(), &QueryWorker::cancelled, &context,
                     [&](quint64 id) { cancelled << id; });
    QObject::connect(runner.Worker(), &QueryWorker::exported, &context,
                     [&](quint64 id, qint64, const QString&) { answered << id; });
    QObject::connect(runner.Worker(), &QueryWorker::pageReady, &context,
                     [&](quint64 id, const QList<AlertListRow>&, bool) { answered << id; });

    const QString csv = install.AppPath() + QStringLiteral("/big.csv");
    // The export is requested first, so it is the request running when the page is queued behind
    // it.
    const quint64 running = runner.Export({}, csv);
    const quint64 queued = runner.Page({}, {PageMove::Newest, {}, 10});
    // Both cancels are sent right after the requests; the cancelled signal must then name the
    // running id before the queued one.
    runner.Cancel(running);
    runner.Cancel(queued);
    const quint64 after = runner.Page({}, {PageMove::Newest, {}, 10});
    ASSERT_TRUE(WaitFor([&] { return answered.contains(after); }, kPatienceMs));
    // Exported and pageReady both feed `answered`, so any answer to a cancelled request would show
    // up here next to `after`.
    EXPECT_EQ(cancelled, (QList<quint64>{running, queued}));
    EXPECT_EQ(answered, QList<quint64>{after});
    // A cancelled export leaves no file behind.
    EXPECT_FALSE(QFile::exists(csv));
}

} // namespace
} // namespace tallyglass
