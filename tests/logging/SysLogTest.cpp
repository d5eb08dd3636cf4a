#include "PgCluster.h"
#include "QtTestSupport.h"
#include "logging/StartupLogStore.h"
#include "logging/SysLogSwitch.h"
#include "logging/SysLogTable.h"
#include "logging/StartupLogReader.h"
#include "logging/SystemLogDatabase.h"
#include "platform/MessageBox.h"
#include "platform/OsUser.h"
#include "public/GbkText.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

enum class Backend { SQLite, PostgreSQL };

void PrintTo(Backend backend, std::ostream* os) {
    *os << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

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
        if (GetParam() == Backend::SQLite) {
            ASSERT_TRUE(QDir(app_.path()).mkpath(QStringLiteral("log")));
            connection_ = QStringLiteral("Driver=QSQLITE;Database=log/syslog.db;");
        } else {
            test::PgCluster& pg = test::PgCluster::Shared();
            ASSERT_TRUE(pg.Ok()) << pg.Error().toStdString();
            connection_ = pg.ConnectionString();
        }
        WriteDbConf(connection_);
        target_ = *DbTarget::Parse(connection_, app_.path());
        {
            QSqlDatabase db = target_.AddConnection(kReader);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery(db).exec(QStringLiteral("drop table if exists syslog"));
        }
    }
    void TearDown() override {
        QSqlDatabase::database(kReader, false).close();
        QSqlDatabase::removeDatabase(kReader);
    }

    void WriteDbConf(const QString& connection) {
        ASSERT_TRUE(QDir(app_.path()).mkpath(QStringLiteral("etc")));
        QFile file(app_.filePath(QStringLiteral("etc/db.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dbconf>\n"
                   "<defaultdatabase name=\"logdb\"/>\n<logdb connection=\"" +
                   connection.toUtf8() + "\"/>\n</dbconf>\n");
    }

    QList<StoredRow> Rows() {
        QList<StoredRow> rows;
        QSqlQuery q(QSqlDatabase::database(kReader));
        EXPECT_TRUE(q.exec(QStringLiteral("select logdate, danger, eventid, source, userinfo, msg "
                                          "from syslog order by logdate")));
        while (q.next())
            rows.append({SysLogTable::DateFromValue(q.value(0)), q.value(1).toInt(),
                         q.value(2).toInt(), q.value(3).toString(), q.value(4).toString(),
                         q.value(5).toString()});
        return rows;
    }

    void InsertAt(const QDateTime& when, const QString& msg) {
        QSqlDatabase db = QSqlDatabase::database(kReader);
        ASSERT_TRUE(SysLogTable::Ensure(db, target_.kind));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into syslog (logdate, danger, eventid, source, userinfo, "
                                 "msg) values (?, 1, 0, 'src', 'u', ?)"));
        q.addBindValue(SysLogTable::DateValue(when, target_.kind));
        q.addBindValue(msg);
        ASSERT_TRUE(q.exec());
    }

    static constexpr const char* kReader = "test_reader";
    QTemporaryDir app_;
    QString connection_;
    DbTarget target_;
};

TEST_P(SysLogBackendTest, WritesEntriesWithTheirDefaultsAndTextsIntact) {
    SystemLogDatabase log;
    ASSERT_TRUE(log.Open(app_.path())); // creates the missing table
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    SysLogEntry exit;
    exit.danger = 1;
    exit.eventId = 77;
    exit.message = QStringLiteral("控制台退出运行");
    ASSERT_TRUE(log.Write(exit));

    SysLogEntry quoted;
    quoted.danger = 2;
    quoted.source = QStringLiteral("O'Brien's desk");
    quoted.user = QStringLiteral("op'); drop table syslog; --");
    quoted.message = QStringLiteral("it's '' done");
    ASSERT_TRUE(log.Write(quoted));

    SysLogEntry audit;
    audit.danger = 3;
    audit.source = QStringLiteral("ignored");
    audit.user = QStringLiteral("conadmin");
    audit.message = QString(300, QChar(u'字')); // 600 GBK bytes
    ASSERT_TRUE(log.WriteAudit(audit));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QList<StoredRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    for (const StoredRow& r : rows) {
        EXPECT_GE(r.logdate, before);
        EXPECT_LE(r.logdate, after);
        EXPECT_EQ(r.eventid, 0);
    }
    auto find = [&rows](int danger) {
        return *std::find_if(rows.begin(), rows.end(),
                             [danger](const StoredRow& r) { return r.danger == danger; });
    };
    const StoredRow e = find(1);
    EXPECT_EQ(e.source, QStringLiteral("中央控制台"));
    EXPECT_EQ(e.userinfo, OsUserName());
    EXPECT_EQ(e.msg, QStringLiteral("控制台退出运行"));

    const StoredRow q = find(2);
    EXPECT_EQ(q.source, quoted.source);
    EXPECT_EQ(q.userinfo, quoted.user);
    EXPECT_EQ(q.msg, quoted.message);

    const StoredRow a = find(3);
    EXPECT_EQ(a.source, QStringLiteral("审计系统"));
    EXPECT_EQ(a.msg, QString(125, QChar(u'字'))); // cut to 250 bytes, never half a character
}

TEST_P(SysLogBackendTest, StartupReaderHandsOverTheLastDaysOldestFirstThenTheStart) {
    const QDate today = QDate::currentDate();
    // Date-times, not texts: the 9th must sort before the 10th.
    InsertAt(QDateTime(today.addDays(-3), QTime(23, 59, 59)), QStringLiteral("too old"));
    InsertAt(QDateTime(today.addDays(-2), QTime(0, 0, 0)), QStringLiteral("edge, excluded"));
    InsertAt(QDateTime(today.addDays(-1), QTime(9, 5, 0)), QStringLiteral("yesterday"));
    InsertAt(QDateTime(today.addDays(-2), QTime(10, 0, 0)), QStringLiteral("two days"));
    InsertAt(QDateTime(today, QTime(23, 59, 59)), QStringLiteral("tonight"));
    InsertAt(QDateTime(today.addDays(1), QTime(0, 0, 1)), QStringLiteral("tomorrow"));

    QObject context;
    QStringList seen;
    bool done = false;
    SysLogStartup startup;
    startup.Start(
        target_, &context, [&](const SysLogRow& row) { seen.append(row.msg); },
        [&] {
            seen.append(QStringLiteral("<done>"));
            done = true;
        });
    ASSERT_TRUE(test::WaitFor([&] { return done; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("two days"), QStringLiteral("yesterday"),
                                 QStringLiteral("tonight"), QStringLiteral("<done>")}));
}

TEST_P(SysLogBackendTest, AuditHookFollowsTheWriterTheMainWindowHolds) {
    auto logs = std::make_shared<SysLogSwitch>();
    ASSERT_TRUE(logs->OpenAtStart(app_.path()));
    SysLogEntry entry;
    entry.message = QStringLiteral("first");
    EXPECT_TRUE(logs->WriteAudit(entry));

    std::unique_ptr<SystemLogStore> store = logs->OpenStore(app_.path()); // the start writer
    ASSERT_TRUE(store);
    const std::weak_ptr<SystemLogDatabase> startWriter = logs->Current();

    // New settings: the main window lets its store go and opens a new one.
    store.reset();
    EXPECT_FALSE(logs->WriteAudit(entry)) << "wrote through a writer the window let go";
    store = logs->OpenStore(app_.path());
    ASSERT_TRUE(store);
    EXPECT_TRUE(startWriter.expired()) << "the start writer outlived its store";
    entry.message = QStringLiteral("second");
    EXPECT_TRUE(logs->WriteAudit(entry));

    // Settings that name a database that is down: no writer at all, nothing is written.
    store.reset();
    WriteDbConf(QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=none;User=x;"));
    store = logs->OpenStore(app_.path());
    EXPECT_FALSE(store);
    EXPECT_FALSE(logs->WriteAudit(entry));

    QStringList messages;
    for (const StoredRow& r : Rows())
        messages.append(r.msg);
    messages.sort();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

INSTANTIATE_TEST_SUITE_P(Backends, SysLogBackendTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST(SysLogStartTest, DatabaseDownWarnsAndTheConsoleRunsWithoutIt) {
    test::EnsureApp();
    QTemporaryDir app;
    ASSERT_TRUE(QDir(app.path()).mkpath(QStringLiteral("etc")));
    const char* confs[] = {
        nullptr, // no db.conf at all
        "<c><defaultdatabase n=\"x\"/><x "
        "c=\"Driver=QPSQL;Host=127.0.0.1;Port=1;Database=d;\"/></c>",
        "<c><defaultdatabase n=\"x\"/><x c=\"Driver=QSQLITE;Database=missing/dir/x.db\"/></c>",
    };
    for (const char* conf : confs) {
        if (conf) {
            QFile file(app.filePath(QStringLiteral("etc/db.conf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(conf);
        }
        auto box = std::make_unique<ScriptedMessageBox>();
        ScriptedMessageBox* seen = box.get();
        auto previous = MessageBox::Install(std::move(box));
        auto logs = std::make_shared<SysLogSwitch>();
        EXPECT_FALSE(OpenSystemLogAtStart(*logs, app.path()));
        ASSERT_EQ(seen->Seen().size(), 1u);
        EXPECT_EQ(
            seen->Seen()[0].text,
            QStringLiteral("初使化系统数据库失败，可能是SQL Server没有运行。停止记录系统日志"));
        EXPECT_EQ(seen->Seen()[0].caption, QStringLiteral("入侵侦测系统"));
        EXPECT_FALSE(logs->OpenStore(app.path())) << "the window got a store without a database";
        MessageBox::Install(std::move(previous));
    }
}

} // namespace
} // namespace lk
