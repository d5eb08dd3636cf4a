/*
 * Tests the system log database on SQLite and on the shared PostgreSQL cluster. Each parameterised
 * test gets a fresh installation whose db.conf names that back end, plus a reader connection that
 * dropped any old syslog table on opening. The tests write through LogDatabase, its stores and its
 * audit hook. They then wait for the worker's counts, for the startup read or for Finish before
 * reading rows back through the reader. A separate test passes db.conf variants through
 * OpenSystemLogAtStart to check which ones warn, and that a named but unreachable database gets a
 * worker instead.
 */
#include "LogDbTestSupport.h"
#include "logging/LogDatabase.h"
#include "logging/StartupLogStore.h"
#include "logging/SysLogTable.h"
#include "platform/MessageBox.h"
#include "platform/OsUser.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Backend;

// One syslog row as read back by Rows(). logdate is converted by SysLogTable, so rows from both
// back ends compare as date-times.
struct StoredRow {
    QDateTime logdate;
    int danger = 0;
    int eventid = -1;
    QString source;
    QString userinfo;
    QString msg;
};

// An installation folder whose db.conf names a database of the back end under test, an empty
// "syslog" table, and a reader connection of its own.
class SysLogBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        test::EnsureApp();
        ASSERT_TRUE(app_.isValid());
        QString error;
        // For PostgreSQL an unusable shared cluster gives an empty string, and the assertion
        // reports the cluster's error. For SQLite the log folder is made first.
        connection_ = test::ConnectionFor(GetParam(), app_.path(), error);
        ASSERT_FALSE(connection_.isEmpty()) << error.toStdString();
        test::WriteDbConf(app_.path(), connection_);
        // The reader opens the same parsed target the product code will use, so it sees the very
        // database the worker writes.
        target_ = *DbTarget::Parse(connection_, app_.path());
        // Dropping syslog here means each test starts without the table; the worker or InsertAt
        // creates it.
        reader_ = std::make_unique<test::DbReader>(target_, QStringList{"syslog"});
        ASSERT_TRUE(reader_->Ok()) << reader_->Error().toStdString();
    }

    QList<StoredRow> Rows() {
        QList<StoredRow> rows;
        QSqlQuery q(reader_->Db());
        // Rows are ordered by logdate, not by insertion, so tests that insert out of order still
        // read in time order.
        EXPECT_TRUE(q.exec(QStringLiteral("select logdate, danger, eventid, source, userinfo, msg "
                                          "from syslog order by logdate")));
        while (q.next())
            rows.append({SysLogTable::DateFromValue(q.value(0)), q.value(1).toInt(),
                         q.value(2).toInt(), q.value(3).toString(), q.value(4).toString(),
                         q.value(5).toString()});
        return rows;
    }

    void InsertAt(const QDateTime& when, const QString& msg) {
        QSqlDatabase db = reader_->Db();
        // The table may not exist yet, because the reader dropped it. DateValue stores the time in
        // the form the back end's kind expects, so Rows() reads it back the same way on both.
        ASSERT_TRUE(SysLogTable::Ensure(db, target_.kind));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into syslog (logdate, danger, eventid, source, userinfo, "
                                 "msg) values (?, 1, 0, 'src', 'u', ?)"));
        q.addBindValue(SysLogTable::DateValue(when, target_.kind));
        q.addBindValue(msg);
        ASSERT_TRUE(q.exec());
    }

    QTemporaryDir app_;
    QString connection_;
    DbTarget target_;
    std::unique_ptr<test::DbReader> reader_;
};

TEST_P(SysLogBackendTest, WritesEntriesWithTheirDefaultsAndTextsIntact) {
    auto logs = std::make_shared<LogDatabase>();
    ASSERT_TRUE(logs->OpenAtStart(app_.path())); // the worker creates the missing table
    std::unique_ptr<SystemLogStore> store = logs->OpenStore(app_.path());
    ASSERT_TRUE(store);
    // A second of slack on each side keeps the range check from failing on a clock tick.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    SysLogEntry exit;
    exit.danger = 1;
    exit.eventId = 77;
    exit.message = QStringLiteral("控制台退出运行");
    ASSERT_TRUE(store->Write(exit));

    SysLogEntry quoted;
    quoted.danger = 2;
    quoted.source = QStringLiteral("O'Brien's desk");
    // Quotes and SQL text in the source, the user and the message must all come back unchanged.
    quoted.user = QStringLiteral("op'); drop table syslog; --");
    quoted.message = QStringLiteral("it's '' done");
    ASSERT_TRUE(store->Write(quoted));

    SysLogEntry audit;
    audit.danger = 3;
    // An audit's source is replaced by the audit system's own, so this value must not be stored.
    audit.source = QStringLiteral("ignored");
    audit.user = QStringLiteral("conadmin");
    audit.message = QString(300, QChar(u'字')); // 600 GBK bytes
    ASSERT_TRUE(logs->WriteAudit(audit));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_TRUE(
        test::WaitCounts(*logs->Current(), [](const auto& c) { return c.sysLogWritten == 3; }));

    const QList<StoredRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    for (const StoredRow& r : rows) {
        EXPECT_GE(r.logdate, before);
        EXPECT_LE(r.logdate, after);
        // Every row is expected to store 0, including the exit entry that was given 77.
        EXPECT_EQ(r.eventid, 0);
    }
    auto find = [&rows](int danger) {
        // Each of the three entries has a different danger level, so the level picks out the row.
        return *std::find_if(rows.begin(), rows.end(),
                             [danger](const StoredRow& r) { return r.danger == danger; });
    };
    const StoredRow e = find(1);
    // An entry with no source or user gets the console's source and the operating-system user
    // name.
    EXPECT_EQ(e.source, QStringLiteral("中央控制台"));
    EXPECT_EQ(e.userinfo, OsUserName());
    EXPECT_EQ(e.msg, QStringLiteral("控制台退出运行"));

    const StoredRow q = find(2);
    EXPECT_EQ(q.source, quoted.source);
    EXPECT_EQ(q.userinfo, quoted.user);
    EXPECT_EQ(q.msg, quoted.message);

    const StoredRow a = find(3);
    EXPECT_EQ(a.source, QStringLiteral("审计系统"));
    // Each character takes two GBK bytes, so 250 bytes hold 125 whole characters.
    EXPECT_EQ(a.msg, QString(125, QChar(u'字'))); // cut to 250 bytes, never half a character
}

TEST_P(SysLogBackendTest, StartupReadHandsOverTheLastDaysOldestFirstThenTheStart) {
    const QDate today = QDate::currentDate();
    // Date-times, not texts: the 9th must sort before the 10th.
    InsertAt(QDateTime(today.addDays(-3), QTime(23, 59, 59)), QStringLiteral("too old"));
    // With today the 10th, the 8th at 00:00:00 is left out but the 8th at 10:00 is read. The 7th
    // at 23:59:59 and the 11th at 00:00:01 are also left out. Rows are inserted out of time order,
    // so the order seen must come from sorting.
    InsertAt(QDateTime(today.addDays(-2), QTime(0, 0, 0)), QStringLiteral("edge, excluded"));
    InsertAt(QDateTime(today.addDays(-1), QTime(9, 5, 0)), QStringLiteral("yesterday"));
    InsertAt(QDateTime(today.addDays(-2), QTime(10, 0, 0)), QStringLiteral("two days"));
    InsertAt(QDateTime(today, QTime(23, 59, 59)), QStringLiteral("tonight"));
    InsertAt(QDateTime(today.addDays(1), QTime(0, 0, 1)), QStringLiteral("tomorrow"));

    auto logs = std::make_shared<LogDatabase>();
    ASSERT_TRUE(logs->OpenAtStart(app_.path()));
    // A row queued before the read is written before it: the read sees it.
    SysLogEntry login;
    login.message = QStringLiteral("queued first");
    // Written with the current time, this row falls between "yesterday" and "tonight" in the rows
    // handed over.
    ASSERT_TRUE(logs->WriteAudit(login));

    QObject context;
    QStringList seen;
    bool done = false;
    // Each row in range is handed to the first callback, oldest first, and the second callback
    // runs once after the last row. Both are tied to context, which lives for the whole test.
    logs->ReadStartup(
        &context, [&](const SysLogRow& row) { seen.append(row.msg); },
        [&] {
            seen.append(QStringLiteral("<done>"));
            done = true;
        });
    ASSERT_TRUE(test::WaitFor([&] { return done; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("two days"), QStringLiteral("yesterday"),
                                 QStringLiteral("queued first"), QStringLiteral("tonight"),
                                 QStringLiteral("<done>")}));
}

TEST_P(SysLogBackendTest, AuditHookFollowsTheStoreTheMainWindowHolds) {
    auto logs = std::make_shared<LogDatabase>();
    ASSERT_TRUE(logs->OpenAtStart(app_.path()));
    SysLogEntry entry;
    entry.message = QStringLiteral("first");
    EXPECT_TRUE(logs->WriteAudit(entry));

    std::unique_ptr<SystemLogStore> store = logs->OpenStore(app_.path()); // the start worker
    ASSERT_TRUE(store);
    // A weak pointer, so the test alone does not keep the start worker alive.
    const std::weak_ptr<LogDatabaseWorker> startWorker = logs->Current();

    // New settings: the main window lets its store go and opens a new one.
    store.reset();
    // Once the window's store is released, the audit hook has no worker to write through and
    // refuses.
    EXPECT_FALSE(logs->WriteAudit(entry)) << "wrote through a worker the window let go";
    store = logs->OpenStore(app_.path());
    ASSERT_TRUE(store);
    // The new store brings its own worker, and the audit hook now follows it.
    EXPECT_NE(logs->Current(), startWorker.lock()) << "the start worker is still current";
    entry.message = QStringLiteral("second");
    EXPECT_TRUE(logs->WriteAudit(entry));

    // Settings that name no usable database: no store, nothing is written.
    store.reset();
    test::WriteDbConf(app_.path(), QStringLiteral("Driver=QODBC;Database=x;"));
    store = logs->OpenStore(app_.path());
    EXPECT_FALSE(store);
    // With unusable settings there is no store, and the audit hook keeps refusing.
    EXPECT_FALSE(logs->WriteAudit(entry));

    qint64 unwritten = -1;
    // unwritten reports how many accepted entries never reached the table. 0 means both accepted
    // audits are stored. They are sorted because the two rows came through different workers.
    ASSERT_TRUE(logs->Finish(QDeadlineTimer(20000), &unwritten));
    EXPECT_EQ(unwritten, 0);
    QStringList messages;
    for (const StoredRow& r : Rows())
        messages.append(r.msg);
    messages.sort();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// Each test runs once per back end, with SQLite or PostgreSQL in its name through BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, SysLogBackendTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         test::BackendName);

// Only a db.conf that names no usable database stops the system log at start, with the box; a
// database that is named but down gets a worker that keeps trying, and no box holds the start.
TEST(SysLogStartTest, OnlyAnUnusableDbConfWarnsAtStart) {
    test::EnsureApp();
    struct Case {
        const char* conf; // nullptr: no db.conf at all
        bool usable;
    };
    // The cases, in order: no file; a driver with no usable database; a defaultdatabase element
    // placed after the entry it names; a PostgreSQL database on a closed port; and a SQLite file
    // in a folder that does not exist. Only the last two count as usable.
    const Case cases[] = {
        {nullptr, false},
        {"<c><defaultdatabase n=\"x\"/><x c=\"Driver=QODBC;Database=d\"/></c>", false},
        {"<c><x c=\"Driver=QSQLITE;Database=a.db\"/><defaultdatabase n=\"x\"/></c>", false},
        {"<c><defaultdatabase n=\"x\"/><x c=\"Driver=QPSQL;Host=127.0.0.1;Port=1;Database=d;\"/>"
         "</c>",
         true},
        {"<c><defaultdatabase n=\"x\"/><x c=\"Driver=QSQLITE;Database=missing/dir/x.db\"/></c>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf ? c.conf : "no db.conf");
        // Each case gets a fresh installation and its own scripted box.
        QTemporaryDir app;
        ASSERT_TRUE(QDir(app.path()).mkpath(QStringLiteral("etc")));
        if (c.conf) {
            QFile file(app.filePath(QStringLiteral("etc/db.conf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.conf);
        }
        auto box = std::make_unique<ScriptedMessageBox>();
        ScriptedMessageBox* seen = box.get();
        auto previous = MessageBox::Install(std::move(box));
        auto logs = std::make_shared<LogDatabase>();
        // The spy records each reachability report from the worker, to count them in the usable
        // cases.
        QSignalSpy told(logs.get(), &LogDatabase::reachabilityChanged);
        EXPECT_EQ(OpenSystemLogAtStart(*logs, app.path()), c.usable);
        if (c.usable) {
            EXPECT_TRUE(seen->Seen().empty());
            const std::unique_ptr<SystemLogStore> store = logs->OpenStore(app.path());
            EXPECT_TRUE(store) << "a database that is down has no store";
            // The worker finds the database down and says so once.
            ASSERT_TRUE(test::WaitFor([&] { return told.count() > 0; }, 20000));
            EXPECT_EQ(told.count(), 1);
            EXPECT_EQ(told.at(0).at(0).toBool(), false);
        } else {
            ASSERT_EQ(seen->Seen().size(), 1u);
            EXPECT_EQ(
                seen->Seen()[0].text,
                QStringLiteral("初使化系统数据库失败，可能是SQL Server没有运行。停止记录系统日志"));
            EXPECT_EQ(seen->Seen()[0].caption, QStringLiteral("入侵侦测系统"));
            // After the warning, OpenStore must give no store either.
            EXPECT_FALSE(logs->OpenStore(app.path())) << "a store without a database";
        }
        // Restores the previous box before the next case installs its own.
        MessageBox::Install(std::move(previous));
    }
}

} // namespace
} // namespace lk
