// Alerts from the alert window's intake into the archive table and back, on both back ends;
// the queue's limit with a database that stalls; the retention sweep.
#include "ArchiveTestSupport.h"
#include "alerts/AlertBoard.h"
#include "alerts/EventFilter.h"
#include "app/AlertArchiveSink.h"
#include "logging/AlertArchiveTable.h"
#include "logging/LogDatabase.h"
#include "logging/LogDatabaseNotices.h"
#include "messaging/Addresses.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

using namespace std::chrono_literals;
using test::Backend;

// An installation whose db.conf names a database of the back end under test, the archive's
// tables dropped, and a reader connection of the test's own.
class ArchiveBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        test::EnsureApp();
        QString error;
        const QString connection = test::ConnectionFor(GetParam(), app_.path(), error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        test::WriteDbConf(app_.path(), connection);
        target_ = *DbTarget::Parse(connection, app_.path());
        reader_ = std::make_unique<test::DbReader>(target_,
                                                   QStringList{"alerts", "syslog", "log_writers"});
        ASSERT_TRUE(reader_->Ok()) << reader_->Error().toStdString();
    }

    std::shared_ptr<LogDatabase> Open(LogWorkerOptions options) {
        options.archive = true;
        auto logs = std::make_shared<LogDatabase>(options);
        EXPECT_TRUE(logs->OpenAtStart(app_.path()));
        return logs;
    }

    QTemporaryDir app_;
    DbTarget target_;
    std::unique_ptr<test::DbReader> reader_;
};

// One archived row as the test expects it.
struct Expected {
    QString logdate;
    QString detector;
    int detectorType;
    qint64 ruleId;
    QString event;
    qint64 groups, actions, actionState, count;
    int severity;
    QString src;
    int srcPort;
    QString dst;
    int dstPort;
    QString srcMac, dstMac;
    qint64 srcNum, dstNum;
    QByteArray raw;
    int filtered;
};

QByteArray AllBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

TEST_P(ArchiveBackendTest, EveryAlertComesBackFieldByField) {
    LogWorkerOptions options;
    options.consoleAddress = QStringLiteral("10.0.0.254");
    auto logs = Open(options);
    auto filters = std::make_shared<EventFilterList>();
    filters->Append({20002, QStringLiteral("-"), 0, 0});
    AlertBoard board(filters);
    board.SetGrouping(AlertGrouping::Severity);
    board.SetSink(std::make_shared<AlertArchiveSink>(logs));
    const quint32 networkDetector = HostToNet(0x0A0A000B);  // 10.10.0.11
    const quint32 intranetDetector = HostToNet(0x0A0A001F); // 10.10.0.31

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Shown, with quotes, apostrophes and GBK text in its name and every byte value as raw data.
    board.OnAlert(
        {networkDetector, 1,
         test::NetworkAlertBody({"131073", "7", "167838211", "70000", "3232235777", "80",
                                 "00:0C:29:12:34:56", "00:E0:4C:65:43:21", "3145795", "10001",
                                 "4294967295", "1765500000", "0", "256", AllBytes().toBase64(),
                                 "O'Brien \"quoted\" \\ ; -- " + test::Gbk(u"扫描")})});
    // Hidden by the event filter.
    board.OnAlert({networkDetector, 1,
                   test::NetworkAlertBody({"131072", "0", "1", "1", "2", "2", "", "", "2", "20002",
                                           "1", "951782400", "0", "0", "",
                                           test::Gbk(u"口令'); drop table alerts; --")})});
    // Arrived while the view was locked.
    board.SetLock(true);
    board.OnAlert(
        {networkDetector, 1,
         test::NetworkAlertBody({"131072", "0", "4294967295", "0", "0", "0", "a", "b", "1", "10003",
                                 "2", "4102444799", "0", "3", "AAEC", "locked"})});
    board.SetLock(false);
    // Never shown (no show-on-console bit), every text empty.
    board.OnAlert({networkDetector, 1,
                   test::NetworkAlertBody({"0", "0", "0", "0", "0", "0", "", "", "0", "10004", "0",
                                           "0", "0", "0", "", ""})});
    // An intranet detector's alert: the host is the source (its MAC text as the record keeps
    // it, at most 15 characters).
    board.OnIntranetAlert(
        {intranetDetector, 16,
         test::IntranetAlertBody({"30005", "16386", "1765500000", "172.16.5.9", "AA-BB-CC-DD-EE-FF",
                                  "131072", "3", test::Gbk(u"扫描") + " intranet", "x"})});
    // A body the decoder refuses (a value of 520 bytes or more) is lost everywhere.
    board.OnAlert({networkDetector, 1,
                   test::NetworkAlertBody({"131072", "0", "1", "1", "1", "1", "", "", "1", "10006",
                                           "1", "0", "0", "0", QByteArray(600, 'A'), "too long"})});
    const LogDatabaseWorker& worker = *logs->Current();
    ASSERT_TRUE(test::WaitCounts(worker, [](const auto& c) { return c.alertsWritten == 5; }));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // clang-format off
    const Expected expected[] = {
        // logdate, detector, type, rule, event,
        //   groups, actions, action state, count, severity,
        //   src, port, dst, port, src MAC, dst MAC, src number, dst number, raw, filtered
        {"2025-12-12T00:40:00", "10.10.0.11", 1, 10001,
           QStringLiteral("O'Brien \"quoted\" \\ ; -- 扫描"),
           3145795, 131073, 7, 4294967295LL, 3,
           "10.1.2.3", 4464, "192.168.1.1", 80, "00:0C:29:12:34:56", "00:E0:4C:65:43:21",
           167838211, 3232235777LL, AllBytes(), 0},
        {"2000-02-29T00:00:00", "10.10.0.11", 1, 20002,
           QStringLiteral("口令'); drop table alerts; --"),
           2, 131072, 0, 1, 2,
           "0.0.0.1", 1, "0.0.0.2", 2, "", "", 1, 2, QByteArray(), 1},
        {"2099-12-31T23:59:59", "10.10.0.11", 1, 10003, "locked",
           1, 131072, 0, 2, 1,
           "255.255.255.255", 0, "0.0.0.0", 0, "a", "b", 4294967295LL, 0,
           QByteArray("\x00\x01\x02", 3), 0},
        {"1970-01-01T00:00:00", "10.10.0.11", 1, 10004, "",
           0, 0, 0, 0, 0,
           "0.0.0.0", 0, "0.0.0.0", 0, "", "", 0, 0, QByteArray(), 0},
        {"2025-12-12T00:40:00", "10.10.0.31", 16, 30005, QStringLiteral("扫描 intranet"),
           16386, 131072, 0, 3, 2,
           "172.16.5.9", 0, "0.0.0.0", 0, "AA-BB-CC-DD-EE-", "", 2886731017LL, 0, QByteArray(), 0},
    };
    // clang-format on

    QSqlQuery q(reader_->Db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select cast(received as text), cast(logdate as text), console, detector, "
        "detector_type, rule_id, event, \"groups\", actions, action_state, count, severity, src, "
        "src_port, dst, dst_port, src_mac, dst_mac, src_num, dst_num, raw, filtered from alerts "
        "order by id")))
        << q.lastError().text().toStdString();
    auto dateText = [](const QVariant& v) { return v.toString().replace(u' ', u'T'); };
    int row = 0;
    for (; q.next() && row < int(std::size(expected)); ++row) {
        SCOPED_TRACE(row);
        const Expected& e = expected[row];
        const QDateTime received = QDateTime::fromString(dateText(q.value(0)), Qt::ISODate);
        EXPECT_GE(received, before.addMSecs(-before.time().msec()));
        EXPECT_LE(received, after);
        EXPECT_EQ(dateText(q.value(1)), e.logdate);
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("10.0.0.254"));
        EXPECT_EQ(q.value(3).toString(), e.detector);
        EXPECT_EQ(q.value(4).toInt(), e.detectorType);
        EXPECT_EQ(q.value(5).toLongLong(), e.ruleId);
        EXPECT_EQ(q.value(6).toString(), e.event);
        EXPECT_EQ(q.value(7).toLongLong(), e.groups);
        EXPECT_EQ(q.value(8).toLongLong(), e.actions);
        EXPECT_EQ(q.value(9).toLongLong(), e.actionState);
        EXPECT_EQ(q.value(10).toLongLong(), e.count);
        EXPECT_EQ(q.value(11).toInt(), e.severity);
        EXPECT_EQ(q.value(12).toString(), e.src);
        EXPECT_EQ(q.value(13).toInt(), e.srcPort);
        EXPECT_EQ(q.value(14).toString(), e.dst);
        EXPECT_EQ(q.value(15).toInt(), e.dstPort);
        EXPECT_EQ(q.value(16).toString(), e.srcMac);
        EXPECT_EQ(q.value(17).toString(), e.dstMac);
        EXPECT_EQ(q.value(18).toLongLong(), e.srcNum);
        EXPECT_EQ(q.value(19).toLongLong(), e.dstNum);
        EXPECT_EQ(q.value(20).toByteArray(), e.raw);
        EXPECT_EQ(q.value(21).toInt(), e.filtered);
    }
    EXPECT_EQ(row, 5);
    EXPECT_FALSE(q.next()) << "more rows than alerts";
    EXPECT_EQ(worker.GetCounts().rejected, 0);
}

// Rows received before the retention go, in batches, until none is left; newer ones stay,
// also one written out of order (a clock set back) among the oldest, which holds none back.
TEST_P(ArchiveBackendTest, RetentionDeletesOnlyOlderRowsInBatches) {
    QSqlDatabase db = reader_->Db();
    ASSERT_TRUE(AlertArchiveTable::Ensure(db, target_.kind));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 day = 86400000;
    std::vector<ArchivedAlert> rows;
    auto add = [&rows](qint64 received, quint32 rule) {
        ArchivedAlert a;
        a.receivedMs = received;
        a.ruleId = rule;
        rows.push_back(a);
    };
    for (quint32 i = 0; i < 10; ++i) {
        add(now - 100 * day, 1); // long past the retention
        if (i == 1)
            add(now - day, 5);
    }
    add(now - 90 * day - 3600000, 2); // just past it
    add(now - 90 * day + 3600000, 3); // just within it
    add(now - day, 4);
    AlertArchiveWriter writer(db, target_.kind, QStringLiteral("10.0.0.1"));
    ASSERT_TRUE(writer.Insert(rows.data(), qsizetype(rows.size())))
        << writer.LastError().text().toStdString();

    LogWorkerOptions options;
    options.retentionDays = 90;
    options.sweepBatch = 3;
    auto logs = Open(options);
    ASSERT_TRUE(test::WaitFor([&] {
        return reader_->Column(QStringLiteral("select count(*) from alerts")) == QStringList{"3"};
    }));
    EXPECT_EQ(reader_->Numbers(QStringLiteral("select rule_id from alerts order by id")),
              (std::vector<qint64>{5, 3, 4}));
}

// A table made by an earlier version loses the index that only the retention used and keeps
// (or gets) every index the analysis program's queries use.
TEST_P(ArchiveBackendTest, OpeningKeepsTheQueryIndexesOnly) {
    QSqlDatabase db = reader_->Db();
    ASSERT_TRUE(AlertArchiveTable::Ensure(db, target_.kind));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX alerts_received ON alerts (received)")));
    ASSERT_TRUE(q.exec(QStringLiteral("DROP INDEX alerts_rule")));
    q = QSqlQuery();

    auto logs = Open({});
    ASSERT_TRUE(logs->PostAlert(ArchivedAlert{}));
    ASSERT_TRUE(
        test::WaitCounts(*logs->Current(), [](const auto& c) { return c.alertsWritten == 1; }));
    const QString indexes =
        target_.kind == DbTarget::Kind::SQLite
            ? QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = "
                             "'alerts' and name like 'alerts!_%' escape '!' order by name")
            : QStringLiteral("select indexname from pg_indexes where tablename = 'alerts' and "
                             "indexname <> 'alerts_pkey' order by indexname");
    EXPECT_EQ(reader_->Column(indexes),
              (QStringList{"alerts_detector", "alerts_dst", "alerts_logdate", "alerts_rule",
                           "alerts_src"}));
}

// The log analysis program reads what the archive writes: its export, filtered by time, finds
// the alerts of that range with their times as the alert window shows them.
TEST_P(ArchiveBackendTest, TheAnalysisProgramExportsWhatWasWritten) {
    auto logs = Open({});
    for (quint32 rule : {1, 2, 3}) {
        ArchivedAlert a;
        a.receivedMs = QDateTime::currentMSecsSinceEpoch();
        a.logDate = 1765500000 + rule * 3600; // 2025-12-12 01:40:00, 02:40:00, 03:40:00
        a.detector = HostToNet(0x0A0A000B);
        a.detectorType = 1;
        a.ruleId = 10000 + rule;
        a.event = "say \"hi\", O'Brien";
        a.groups = 2;
        a.src = HostToNet(0x0A010203);
        a.srcPort = 1024;
        a.dst = HostToNet(0xC0A80101);
        a.dstPort = 80;
        a.count = rule;
        a.filtered = rule == 2;
        ASSERT_TRUE(logs->PostAlert(a));
    }
    ASSERT_TRUE(
        test::WaitCounts(*logs->Current(), [](const auto& c) { return c.alertsWritten == 3; }));

    QProcess export_;
    const QString csv = app_.filePath(QStringLiteral("alerts.csv"));
    export_.start(QStringLiteral(LARKSPUR_BIN_DIR "/Tallyglass"),
                  {"--app-path", app_.path(), "--export", csv, "--from", "2025-12-12 02:00:00",
                   "--to", "2025-12-12 04:00:00"});
    ASSERT_TRUE(export_.waitForFinished(60000));
    EXPECT_EQ(export_.exitCode(), 0) << export_.readAllStandardError().toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("2025-12-12 02:40:00,10.10.0.11,10002,")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2025-12-12 03:40:00,10.10.0.11,10003,")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("10001"))) << "an alert outside the range";
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveBackendTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         test::BackendName);

// With the database held by another writer the archive's queue fills to its limit and no
// further: alerts past it are counted and reported, and taking an alert never waits. When the
// database is free again, the queued alerts go in, in their order.
TEST(ArchiveQueueTest, TheLimitHoldsWhileTheDatabaseStalls) {
    test::EnsureApp();
    QTemporaryDir app;
    QString error;
    const QString connection = test::ConnectionFor(Backend::SQLite, app.path(), error);
    test::WriteDbConf(app.path(), connection);
    const DbTarget target = *DbTarget::Parse(connection, app.path());

    LogWorkerOptions options;
    options.archive = true;
    options.alertLimit = 500;
    options.firstRetry = 100ms;
    options.maxRetry = 200ms;
    options.sqliteBusyMs = 200;
    auto logs = std::make_shared<LogDatabase>(options);
    ASSERT_TRUE(logs->OpenAtStart(app.path()));
    QStringList status, systemLog;
    LogDatabaseNotices notices(
        logs, {[&](const QString& t) { status << t; }, [&](const QString& t) { systemLog << t; }},
        50ms, 400ms);
    const LogDatabaseWorker& worker = *logs->Current();
    ASSERT_TRUE(test::WaitCounts(worker, [](const auto& c) { return c.attempts >= 1; }));

    test::DbReader holder(target, {}, QStringLiteral("holder"));
    QSqlQuery hold(holder.Db());
    ASSERT_TRUE(hold.exec(QStringLiteral("begin exclusive")));

    qint64 slowest = 0;
    int accepted = 0;
    for (quint32 rule = 1; rule <= 2000; ++rule) {
        ArchivedAlert a;
        a.ruleId = rule;
        QElapsedTimer post;
        post.start();
        accepted += logs->PostAlert(std::move(a));
        slowest = std::max(slowest, post.elapsed());
    }
    EXPECT_EQ(accepted, 500);
    EXPECT_EQ(logs->AlertsDropped(), 1500);
    // A post that waited for the database would take its lock time-out at least.
    EXPECT_LT(slowest, 150) << "taking an alert waited";

    const QString dropped = LogDatabaseNotices::DroppedText(1500, 0);
    ASSERT_TRUE(test::WaitFor([&] { return status.contains(dropped); }));
    ASSERT_TRUE(test::WaitFor([&] { return systemLog.contains(dropped); }));
    test::WaitFor([] { return false; }, 1000); // more minutes pass without growth
    EXPECT_EQ(systemLog.count(dropped), 1) << "logged again though the count did not grow";
    ArchivedAlert late;
    EXPECT_FALSE(logs->PostAlert(late));
    const QString grown = LogDatabaseNotices::DroppedText(1501, 0);
    ASSERT_TRUE(test::WaitFor([&] { return systemLog.contains(grown); }));

    ASSERT_TRUE(hold.exec(QStringLiteral("commit")));
    ASSERT_TRUE(test::WaitCounts(worker, [](const auto& c) { return c.alertsWritten == 500; }));
    EXPECT_EQ(holder.Numbers(QStringLiteral("select rule_id from alerts order by id")), [] {
        std::vector<qint64> n;
        for (qint64 i = 1; i <= 500; ++i)
            n.push_back(i);
        return n;
    }());
    // The stall reads as a database that cannot be reached: told once, and once when it is back.
    ASSERT_TRUE(test::WaitFor([&] { return systemLog.contains(LogDatabaseNotices::BackText()); }));
    EXPECT_EQ(systemLog.count(LogDatabaseNotices::UnreachableText()), 1);
    EXPECT_EQ(systemLog.count(LogDatabaseNotices::BackText()), 1);
}

} // namespace
} // namespace lk
