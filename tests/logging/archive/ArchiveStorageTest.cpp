// How the archive's writer leaves a SQLite log database it opens: the page size of a new file,
// of a small one it starts archiving on (rewritten with its rows), and of one it must leave.
#include "ArchiveTestSupport.h"
#include "logging/AlertArchiveTable.h"
#include "logging/LogDatabase.h"
#include "logging/SqliteLogSettings.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace lk {
namespace {

// One parameter row. prepare runs on a connection to the target before the writer opens it, and a
// null prepare means no file exists yet. pageSize and sysLogRows are what the reader must find
// afterwards.
struct PageSizeCase {
    const char* name;
    // Makes the database file as an earlier version left it (nothing: no file at all).
    std::function<void(QSqlDatabase&)> prepare;
    int pageSize;      // after the writer has opened it
    qint64 sysLogRows; // still there
};

// gtest finds this through ADL when it prints a parameter, so failures show the case name rather
// than raw bytes of the std::function.
void PrintTo(const PageSizeCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row's msg is a zeroblob of blobBytes, so the file grows by about rows × blobBytes.
// ASSERT_TRUE here only returns from this helper, and the test goes on.
void SystemLogRows(QSqlDatabase& db, int rows, qint64 blobBytes) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    ASSERT_TRUE(q.exec(QStringLiteral("create table syslog (logdate text, danger integer, "
                                      "eventid integer, source text, userinfo text, msg text)")));
    for (int i = 0; i < rows; ++i)
        ASSERT_TRUE(q.exec(QStringLiteral("insert into syslog (logdate, msg) values "
                                          "('2026-01-01T00:00:00', zeroblob(%1))")
                               .arg(blobBytes)));
}

class ArchivePageSizeTest : public ::testing::TestWithParam<PageSizeCase> {};

TEST_P(ArchivePageSizeTest, FollowsWhatTheFileHolds) {
    test::EnsureApp();
    QTemporaryDir app;
    QString error;
    const QString connection = test::ConnectionFor(test::Backend::SQLite, app.path(), error);
    test::WriteDbConf(app.path(), connection);
    const DbTarget target = *DbTarget::Parse(connection, app.path());
    // maker is destroyed at the end of this block, before OpenAtStart reaches the file.
    if (GetParam().prepare) {
        test::DbReader maker(target, {}, QStringLiteral("maker"));
        ASSERT_TRUE(maker.Ok());
        QSqlDatabase db = maker.Db();
        GetParam().prepare(db);
    }

    LogWorkerOptions options;
    options.archive = true;
    auto logs = std::make_shared<LogDatabase>(options);
    ASSERT_TRUE(logs->OpenAtStart(app.path()));
    ArchivedAlert alert;
    alert.ruleId = 7;
    ASSERT_TRUE(logs->PostAlert(alert));
    // The reader only looks once alertsWritten reaches 1, so the alert row and any rewrite are
    // already done.
    ASSERT_TRUE(
        test::WaitCounts(*logs->Current(), [](const auto& c) { return c.alertsWritten == 1; }));

    test::DbReader reader(target, {});
    EXPECT_EQ(reader.Numbers(QStringLiteral("PRAGMA page_size")),
              std::vector<qint64>{GetParam().pageSize});
    EXPECT_EQ(reader.Column(QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
    EXPECT_EQ(reader.Numbers(QStringLiteral("select rule_id from alerts")), std::vector<qint64>{7});
    EXPECT_EQ(reader.Numbers(QStringLiteral("select count(*) from syslog")),
              std::vector<qint64>{GetParam().sysLogRows});
    logs->Finish(QDeadlineTimer(30000));
}

// NewFile and SmallSystemLog (3 × 1000 bytes) end at kPageSize, and the small log keeps its 3
// rows. A file that already holds the alerts table, or a log over kMaxRewriteBytes, keeps its 4096
// page size.
const PageSizeCase kPageSizeCases[] = {
    {"NewFile", nullptr, SqliteLogSettings::kPageSize, 0},
    {"SmallSystemLog", [](QSqlDatabase& db) { SystemLogRows(db, 3, 1000); },
     SqliteLogSettings::kPageSize, 3},
    {"AlreadyArchiving",
     [](QSqlDatabase& db) {
         SystemLogRows(db, 2, 10);
         // Creating the alerts table beforehand makes the writer find a file it is already
         // archiving into.
         ASSERT_TRUE(AlertArchiveTable::Ensure(db, DbTarget::Kind::SQLite));
     },
     4096, 2},
    {"LargeSystemLog",
     [](QSqlDatabase& db) { SystemLogRows(db, 1, SqliteLogSettings::kMaxRewriteBytes + 4096); },
     4096, 1},
};

// Turns each case name into the test's suffix, for example
// Files/ArchivePageSizeTest.FollowsWhatTheFileHolds/NewFile.
INSTANTIATE_TEST_SUITE_P(Files, ArchivePageSizeTest, ::testing::ValuesIn(kPageSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lk
