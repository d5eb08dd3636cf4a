/*
 * Runs the archive reader's queries against the same six alerts on SQLite and on PostgreSQL. Each
 * test gets a new ArchiveInstall filled through the fixture's writer. The reader then reaches the
 * data only through an ArchiveConnection opened from the install folder's db.conf. Exported turns
 * an export's CSV back into 1-based numbers of SixAlerts, so every filter case is a list of
 * expected alerts. Further tests cover paging keys, summaries, single-row detail, the system log,
 * read-only access, cross-thread interruption and connection failures. A plain SQLite test
 * compares a dense address block's page with a hand-written query.
 */
#include "ArchiveFixture.h"
#include "QtTestSupport.h"
#include "tallyglass/ArchiveConnection.h"
#include "tallyglass/ArchiveReader.h"
#include "tallyglass/CsvWriter.h"
#include "tallyglass/QueryInterrupt.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace tallyglass {
namespace {

using test::ArchiveInstall;
using test::Backend;
using test::SampleAlert;

// Dereferences the parse result, so it is only used with the fixed, well-formed times of these
// tests.
QDateTime At(const char* text) {
    return *ParseDateTime(QString::fromLatin1(text));
}

const QList<SampleAlert>& kAlerts = test::SixAlerts();

class ArchiveQueryTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        lk::test::EnsureApp();
        // A fresh install per test keeps inserts, such as the extra row in
        // DetailKeepsQuotesAndBinaryBytes, out of the other tests.
        install_ = std::make_unique<ArchiveInstall>(GetParam());
        ASSERT_TRUE(install_->Error().isEmpty()) << install_->Error().toStdString();
        ASSERT_TRUE(install_->CreateAlerts()) << install_->Error().toStdString();
        for (const SampleAlert& a : kAlerts) {
            // ids_ follows the order of kAlerts, so ids_[n] is the database id of alert n + 1.
            ids_.append(install_->Insert(a));
            ASSERT_NE(ids_.last(), 0) << install_->Error().toStdString();
        }
        // The reader goes through ArchiveConnection, not Writer(), so the tests exercise how the
        // tool finds and opens the database.
        connection_ = std::make_unique<ArchiveConnection>(install_->AppPath());
        ASSERT_TRUE(connection_->Open()) << connection_->Reason().toStdString();
        reader_ = std::make_unique<ArchiveReader>(connection_->Database(), connection_->Kind());
    }
    void TearDown() override {
        // The reader is released before the connection and the connection before the install. The
        // install's destructor removes the Qt connection and the temporary folder the others
        // depend on.
        reader_.reset();
        connection_.reset();
        install_.reset();
    }

    // The alerts (1-based numbers of kAlerts) the export writes, in its order.
    QList<int> Exported(const AlertFilter& filter, QByteArray* csvOut = nullptr) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CsvWriter csv(buffer);
        qint64 rows = -1;
        EXPECT_TRUE(reader_->Export(filter, csv, rows)) << reader_->Error().toStdString();
        const QList<QByteArray> lines = buffer.data().split('\n');
        QList<int> numbers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            // The fixture's detectors and times tell the rows apart.
            const QList<QByteArray> cells = lines.at(i).trimmed().split(',');
            for (int n = 0; n < int(kAlerts.size()); ++n) {
                if (cells.value(0) == kAlerts[n].logdate.toUtf8() &&
                    cells.value(1) == kAlerts[n].detector.toUtf8())
                    numbers.append(n + 1);
            }
        }
        // The row count Export reports must agree with the rows actually written.
        EXPECT_EQ(rows, numbers.size());
        if (csvOut)
            *csvOut = buffer.data();
        return numbers;
    }

    std::unique_ptr<ArchiveInstall> install_;
    std::unique_ptr<ArchiveConnection> connection_;
    std::unique_ptr<ArchiveReader> reader_;
    QList<qint64> ids_;
};

TEST_P(ArchiveQueryTest, EachFilterSelectsItsRowsNewestFirst) {
    struct Case {
        const char* name;
        AlertFilter filter;
        QList<int> rows;
    };
    auto with = [](auto set) {
        AlertFilter f;
        set(f);
        return f;
    };
    // Results are newest first, and ties fall to the larger id. Alerts 5 and 6 share a time, so
    // "one second" gives {6, 5}. "port either side" matches alert 6's source port 80 and the
    // destination port 80 of alerts 1 and 3. "severities" is a bit mask indexed by severity, so 1u
    // << 3 selects severity 3. The "%", "_" and "S_AN" cases show that LIKE wildcards are matched
    // literally: only "100%_match" contains them, and "S_AN" does not match "SCAN".
    const Case cases[] = {
        {"everything", {}, {6, 5, 4, 3, 2, 1}},
        {"from, inclusive",
         with([](AlertFilter& f) { f.from = At("2026-03-01 09:15:00"); }),
         {6, 5, 4, 3}},
        {"to, inclusive",
         with([](AlertFilter& f) { f.to = At("2026-03-01 23:59:59"); }),
         {4, 3, 2, 1}},
        {"one second",
         with([](AlertFilter& f) { f.from = f.to = At("2026-03-02 00:00:00"); }),
         {6, 5}},
        {"severity high", with([](AlertFilter& f) { f.severities = 1u << 3; }), {3, 1}},
        {"severity unknown", with([](AlertFilter& f) { f.severities = 1u << 0; }), {5}},
        {"severity low or medium",
         with([](AlertFilter& f) { f.severities = (1u << 1) | (1u << 2); }),
         {6, 4, 2}},
        {"source block",
         with([](AlertFilter& f) { f.src = AddressRange::Parse(u"10.1.0.0/16"); }),
         {6, 2, 1}},
        {"source address",
         with([](AlertFilter& f) { f.src = AddressRange::Parse(u"10.1.2.3"); }),
         {1}},
        {"source above 2^31",
         with([](AlertFilter& f) { f.src = AddressRange::Parse(u"255.255.255.0/24"); }),
         {5}},
        {"source anywhere",
         with([](AlertFilter& f) { f.src = AddressRange::Parse(u"0.0.0.0/0"); }),
         {6, 5, 4, 3, 2, 1}},
        {"destination block",
         with([](AlertFilter& f) { f.dst = AddressRange::Parse(u"192.168.1.0/24"); }),
         {3, 2, 1}},
        {"destination zero",
         with([](AlertFilter& f) { f.dst = AddressRange::Parse(u"0.0.0.0"); }),
         {5}},
        {"port either side", with([](AlertFilter& f) { f.port = 80; }), {6, 3, 1}},
        {"port highest", with([](AlertFilter& f) { f.port = 65535; }), {5}},
        {"detector",
         with([](AlertFilter& f) { f.detector = QStringLiteral("10.10.0.12"); }),
         {4, 3}},
        {"rule", with([](AlertFilter& f) { f.ruleId = 10002; }), {6, 2}},
        {"text, any letter case",
         with([](AlertFilter& f) { f.text = QStringLiteral("iis"); }),
         {3, 1}},
        {"text with apostrophe",
         with([](AlertFilter& f) { f.text = QStringLiteral("'site exec' \"x"); }),
         {4}},
        {"percent taken literally",
         with([](AlertFilter& f) { f.text = QStringLiteral("%"); }),
         {5}},
        {"underscore taken literally",
         with([](AlertFilter& f) { f.text = QStringLiteral("_"); }),
         {5}},
        {"no wildcard inside a word",
         with([](AlertFilter& f) { f.text = QStringLiteral("S_AN"); }),
         {}},
        {"hidden", with([](AlertFilter& f) { f.hidden = HiddenState::Hidden; }), {5, 2}},
        {"shown", with([](AlertFilter& f) { f.hidden = HiddenState::Shown; }), {6, 4, 3, 1}},
        {"combined",
         with([](AlertFilter& f) {
             f.src = AddressRange::Parse(u"10.1.0.0/16");
             f.severities = 1u << 2;
             f.to = At("2026-03-01 23:59:59");
         }),
         {2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Exported(c.filter), c.rows) << c.name;
}

TEST_P(ArchiveQueryTest, ExportWritesTheColumnsInTheirOrder) {
    AlertFilter filter;
    filter.detector = QStringLiteral("10.10.0.12");
    QByteArray csv;
    Exported(filter, &csv);
    // The export starts with a UTF-8 byte order mark, ends lines with CRLF, doubles quotes inside
    // a quoted field, and writes dates with a space even where SQLite stores a T. Severity is
    // groups & 3: 0x1 gives 1 and 0x43 gives 3.
    EXPECT_EQ(csv,
              QByteArray("\xEF\xBB\xBF"
                         "logdate,detector,rule_id,event,severity,src,src_port,dst,dst_port,"
                         "count,filtered\r\n"
                         "2026-03-01 23:59:59,10.10.0.12,10003,\"FTP 'site exec' \"\"x\"\"\",1,"
                         "172.16.0.5,21,10.1.2.3,2121,1,0\r\n"
                         "2026-03-01 09:15:00,10.10.0.12,10001,WEB-IIS cmd.exe,3,10.2.0.1,"
                         "5000,192.168.1.10,80,2,0\r\n"));
}

TEST_P(ArchiveQueryTest, PagesWalkEveryRowOnceInBothDirections) {
    QList<qint64> seen;
    PageRequest request{PageMove::Newest, {}, 4};
    QList<AlertListRow> rows;
    bool more = false;
    // Pages of four, then older pages of one: every page boundary, also the tie of rows 5/6.
    for (int step = 0;; ++step) {
        // After a page, the next request starts from the last row's key. The step limit stops the
        // loop if more never turns false.
        ASSERT_TRUE(reader_->ReadPage({}, request, rows, more)) << reader_->Error().toStdString();
        for (const AlertListRow& r : rows)
            seen.append(r.id);
        if (!more)
            break;
        request = {PageMove::Older, rows.last().Key(), 1};
        ASSERT_LT(step, 10);
    }
    EXPECT_EQ(seen, (QList<qint64>{ids_[5], ids_[4], ids_[3], ids_[2], ids_[1], ids_[0]}));

    // The oldest two are the first two inserted, yet they are still returned newest first.
    ASSERT_TRUE(reader_->ReadPage({}, {PageMove::Oldest, {}, 2}, rows, more));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, ids_[1]); // newest first on the page too
    EXPECT_EQ(rows[1].id, ids_[0]);
    EXPECT_TRUE(more);

    // Newer than the sixth-newest's key, two at a time: the two just above it.
    ASSERT_TRUE(reader_->ReadPage({}, {PageMove::Newer, rows[0].Key(), 2}, rows, more));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, ids_[3]);
    EXPECT_EQ(rows[1].id, ids_[2]);
    EXPECT_TRUE(more);

    AlertFilter rule;
    rule.ruleId = 10002;
    // Rule 10002 matches alerts 2 and 6. Alert 6 comes first, with severity 0x2 & 3 = 2 and count
    // 3, and alert 2 is the one stored as filtered.
    ASSERT_TRUE(reader_->ReadPage(rule, {PageMove::Newest, {}, 10}, rows, more));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(more);
    EXPECT_EQ(rows[0].logdate, At("2026-03-02 00:00:00"));
    EXPECT_EQ(rows[0].event, QStringLiteral("SCAN nmap"));
    EXPECT_EQ(rows[0].severity, 2);
    EXPECT_EQ(rows[0].src, QStringLiteral("10.1.2.4"));
    EXPECT_EQ(rows[0].count, 3);
    EXPECT_TRUE(rows[1].filtered);
}

TEST_P(ArchiveQueryTest, SummaryCountsTopEntriesAndHours) {
    AlertFilter day;
    day.from = At("2026-03-01 00:00:00");
    day.to = At("2026-03-01 23:59:59");
    AlertSummary s;
    ASSERT_TRUE(reader_->ReadSummary(day, s)) << reader_->Error().toStdString();
    EXPECT_EQ(s.total, 4);
    ASSERT_EQ(s.hours.size(), 3);
    EXPECT_EQ(s.hours[0].hour, At("2026-03-01 08:00:00"));
    EXPECT_EQ(s.hours[0].count, 2);
    EXPECT_EQ(s.hours[2].hour, At("2026-03-01 23:00:00"));
    ASSERT_EQ(s.destinations.size(), 3);
    EXPECT_EQ(s.destinations[0].key, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(s.destinations[0].count, 2);
    ASSERT_EQ(s.events.size(), 3);
    EXPECT_EQ(s.events[0].key, QStringLiteral("10001"));
    EXPECT_EQ(s.events[0].label, QStringLiteral("WEB-IIS cmd.exe"));
    EXPECT_EQ(s.events[0].count, 2);
    ASSERT_EQ(s.detectors.size(), 2);
    EXPECT_EQ(s.detectors[0].count, 2);
    EXPECT_EQ(s.sources.size(), 4);
}

TEST_P(ArchiveQueryTest, DetailKeepsQuotesAndBinaryBytes) {
    ArchiveInstall& install = *install_;
    SampleAlert odd = kAlerts[0];
    odd.event = QStringLiteral("it's a \"quoted\" '); DROP TABLE alerts; --");
    // The explicit length of 9 keeps the leading NUL and the bytes that follow it. The event text
    // carries quotes and SQL so that any splicing of values into the statement would show.
    odd.raw = QByteArray("\x00\xFF\x7F'\"\r\n\x80", 9);
    odd.srcMac = QStringLiteral("AA-BB-CC-DD-EE-FF");
    const qint64 id = install.Insert(odd);
    ASSERT_NE(id, 0) << install.Error().toStdString();

    std::optional<AlertDetail> d;
    ASSERT_TRUE(reader_->ReadDetail(id, d)) << reader_->Error().toStdString();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->event, odd.event);
    EXPECT_EQ(d->raw, odd.raw);
    EXPECT_EQ(d->srcMac, odd.srcMac);
    EXPECT_EQ(d->groups, 0x00300043u);
    EXPECT_EQ(d->severity, 3);
    EXPECT_EQ(d->actions, 0x20001u);
    // Insert binds the same text for logdate and received, and always uses console 10.10.0.1.
    EXPECT_EQ(d->logdate, At("2026-03-01 08:00:00"));
    EXPECT_EQ(d->received, At("2026-03-01 08:00:00"));
    EXPECT_EQ(d->console, QStringLiteral("10.10.0.1"));

    // An id that does not exist still returns true, with an empty optional. This tells a missing
    // row apart from a failed query.
    ASSERT_TRUE(reader_->ReadDetail(id + 1000, d));
    EXPECT_FALSE(d);
}

TEST_P(ArchiveQueryTest, SystemLogFiltersAndPages) {
    ASSERT_TRUE(install_->CreateSysLog()) << install_->Error().toStdString();
    ASSERT_TRUE(install_->InsertSysLog("2026-03-01 08:00:00", 1, QStringLiteral("中央控制台"),
                                       QStringLiteral("admin"), QStringLiteral("控制台启动")));
    ASSERT_TRUE(install_->InsertSysLog("2026-03-01 09:00:00", 2, QStringLiteral("审计系统"),
                                       QStringLiteral("O'Brien"), QStringLiteral("登录失败")));
    ASSERT_TRUE(install_->InsertSysLog("2026-03-02 10:00:00", 1, QStringLiteral("中央控制台"),
                                       QStringLiteral("admin"), QStringLiteral("控制台退出运行")));
    QList<SysLogListRow> rows;
    bool more = false;
    // The arguments after the filter are the offset and the page size. Offset 0 with size 2 gives
    // the two newest of three rows, and offset 2 leaves only the last, so more turns false.
    ASSERT_TRUE(reader_->ReadSysLog({}, 0, 2, rows, more)) << reader_->Error().toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(more);
    EXPECT_EQ(rows[0].msg, QStringLiteral("控制台退出运行"));
    EXPECT_EQ(rows[0].logdate, At("2026-03-02 10:00:00"));
    ASSERT_TRUE(reader_->ReadSysLog({}, 2, 2, rows, more));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(more);

    // The filters are a one-second time window, danger level 1 (two rows, newest first), "o'brien"
    // matching the user "O'Brien" in any letter case and with its apostrophe, and a word found
    // inside a message.
    const std::pair<SysLogFilter, QStringList> cases[] = {
        {{At("2026-03-01 09:00:00"), At("2026-03-01 09:00:00"), std::nullopt, {}},
         {QStringLiteral("登录失败")}},
        {{std::nullopt, std::nullopt, 1, {}},
         {QStringLiteral("控制台退出运行"), QStringLiteral("控制台启动")}},
        {{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("o'brien")},
         {QStringLiteral("登录失败")}},
        {{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("退出")},
         {QStringLiteral("控制台退出运行")}},
    };
    for (const auto& [filter, messages] : cases) {
        ASSERT_TRUE(reader_->ReadSysLog(filter, 0, 10, rows, more));
        QStringList got;
        for (const SysLogListRow& r : rows)
            got << r.msg;
        EXPECT_EQ(got, messages);
    }
}

TEST_P(ArchiveQueryTest, TheConnectionOnlyReads) {
    QSqlQuery write(connection_->Database());
    // The write must fail on the reader's connection, and the six rows must still be there
    // afterwards.
    EXPECT_FALSE(write.exec(QStringLiteral("DELETE FROM alerts")));
    EXPECT_EQ(Exported({}).size(), 6);
}

TEST_P(ArchiveQueryTest, ARunningStatementCanBeInterruptedFromAnotherThread) {
    QueryInterrupt interrupt;
    interrupt.Attach(connection_->Database());
    // Long enough that only an interruption ends it within the test's patience.
    const QString slow =
        GetParam() == Backend::SQLite
            ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                             "WHERE x < 2000000000) SELECT count(*) FROM c")
            : QStringLiteral("SELECT pg_sleep(120)");
    std::atomic<bool> done{false};
    // Interrupting again every 100 ms makes sure one call lands while exec is running, however
    // long the statement takes to start. Stopping on done lets the thread end once exec has
    // returned.
    std::thread canceller([&] {
        // Until the statement has surely started and was stopped.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            interrupt.Interrupt();
        }
    });
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(connection_->Database());
    const bool ran = query.exec(slow);
    done = true;
    canceller.join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QueryInterrupt::IsInterruption(query.lastError()))
        << query.lastError().nativeErrorCode().toStdString() << " "
        << query.lastError().text().toStdString();
    // Sixty seconds is half of the PostgreSQL sleep, so passing this check means the interruption,
    // not the statement's end, finished it.
    EXPECT_LT(timer.elapsed(), 60000);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveQueryTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL));

class ArchiveConnectionTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        lk::test::EnsureApp();
        install_ = std::make_unique<ArchiveInstall>(GetParam());
        ASSERT_TRUE(install_->Error().isEmpty()) << install_->Error().toStdString();
    }
    std::unique_ptr<ArchiveInstall> install_;
};

TEST_P(ArchiveConnectionTest, SaysWhyTheDatabaseCannotBeRead) {
    using Problem = ArchiveConnection::Problem;
    // The install has no tables yet, so opening works but the alerts table is reported missing.
    ArchiveConnection noTable(install_->AppPath());
    ASSERT_TRUE(noTable.Open());
    EXPECT_FALSE(noTable.HasTable("alerts"));
    EXPECT_EQ(noTable.GetProblem(), Problem::NoTable);
    EXPECT_TRUE(noTable.Reason().contains(u"no table \"alerts\""));

    // The cases are an SQLite file that does not exist or a PostgreSQL port with no server
    // (CannotOpen), an entry with a Password field (BadEntry), and an empty connection (NoEntry).
    // Each case must also give both a technical and an operator-facing reason.
    const std::pair<QString, Problem> cases[] = {
        {GetParam() == Backend::SQLite
             ? QStringLiteral("Driver=QSQLITE;Database=log/missing.db;")
             : QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=postgres;User=x;"),
         Problem::CannotOpen},
        {QStringLiteral("Driver=QPSQL;Host=h;Database=d;Password=secret;"), Problem::BadEntry},
        {QString(), Problem::NoEntry},
    };
    for (const auto& [connection, problem] : cases) {
        install_->WriteDbConf(connection);
        ArchiveConnection archive(install_->AppPath());
        EXPECT_FALSE(archive.Open()) << connection.toStdString();
        EXPECT_EQ(archive.GetProblem(), problem) << connection.toStdString();
        EXPECT_FALSE(archive.Reason().isEmpty());
        EXPECT_FALSE(archive.OperatorReason().isEmpty());
    }
    // A failed open must not create the missing SQLite file as a side effect.
    EXPECT_FALSE(QFile::exists(install_->AppPath() + QStringLiteral("/log/missing.db")));
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveConnectionTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL));

} // namespace
} // namespace tallyglass

namespace tallyglass {
namespace {

// A block that holds many rows is walked by time instead of through the address index: the
// page must be the same one.
TEST(ArchivePlanTest, ADenseBlockGivesTheSamePage) {
    lk::test::EnsureApp();
    test::ArchiveInstall install(test::Backend::SQLite);
    ASSERT_TRUE(install.CreateAlerts()) << install.Error().toStdString();
    // Half of the rows is kDenseRangeRows + 2500, which is more than a dense range holds.
    const int rows = 2 * ArchiveReader::kDenseRangeRows + 5000;
    QSqlQuery fill(install.Writer());
    // The rows are generated in SQL. (i * 7919) % 86400 spreads the times over one day's seconds,
    // so many rows share a second. (i * 31) % 131072 spreads src_num over 131072 consecutive
    // numbers, of which a /16 covers 65536, or half.
    ASSERT_TRUE(fill.exec(
        QStringLiteral(
            "INSERT INTO alerts (received, logdate, console, detector, detector_type, rule_id, "
            "event, "
            "\"groups\", actions, action_state, count, severity, src, src_port, dst, dst_port, "
            "src_mac, dst_mac, src_num, dst_num, raw, filtered) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "SELECT 'x', strftime('%Y-%m-%dT%H:%M:%S', 1772323200 + (i * 7919) % 86400, "
            "'unixepoch'), '10.10.0.1', '10.10.0.11', 1, 10000, 'e', 3, 1, 0, 1, 3, 'a', 80, 'b', "
            "80, "
            "'', '', 167837696 + (i * 31) % 131072, 3232235777 + i % 3, NULL, 0 FROM n")
            .arg(rows)))
        << fill.lastError().text().toStdString();
    ArchiveConnection connection(install.AppPath());
    ASSERT_TRUE(connection.Open());
    ArchiveReader reader(connection.Database(), connection.Kind());

    // 10.1.0.0/16 holds half the rows (more than a dense range), 10.1.0.0/24 a few hundred;
    // 192.168.1.1-3 a third each.
    for (const char* block : {"10.1.0.0/16", "10.1.0.0/24"}) {
        AlertFilter filter;
        filter.src = AddressRange::Parse(QString::fromLatin1(block));
        filter.dst = AddressRange::Parse(u"192.168.1.0/30");
        QList<AlertListRow> page;
        bool more = false;
        ASSERT_TRUE(reader.ReadPage(filter, {PageMove::Newest, {}, 50}, page, more))
            << reader.Error().toStdString();
        QSqlQuery expected(connection.Database());
        // The expected page repeats the filter by hand over src_num and dst_num, with the same
        // order of newest first and id breaking ties, so any difference comes from how the reader
        // plans the query.
        ASSERT_TRUE(expected.exec(
            QStringLiteral("SELECT id FROM alerts WHERE src_num BETWEEN %1 AND %2 AND dst_num "
                           "BETWEEN 3232235776 AND 3232235779 ORDER BY logdate DESC, id DESC "
                           "LIMIT 50")
                .arg(filter.src->first)
                .arg(filter.src->last)));
        QList<qint64> ids;
        while (expected.next())
            ids << expected.value(0).toLongLong();
        QList<qint64> got;
        for (const AlertListRow& r : page)
            got << r.id;
        EXPECT_EQ(got, ids) << block;
        // Fifty rows also confirms each block holds at least a full page, so the comparison is
        // never made between empty results.
        EXPECT_EQ(got.size(), 50) << block;
    }
}

} // namespace
} // namespace tallyglass
