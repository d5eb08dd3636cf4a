/*
 * Checks two readers of the database setting. DbConf::ConnectionStringFromBuffer must return, from
 * an XML document, the first attribute value of the first element after the first defaultdatabase
 * element whose tag matches that element's first attribute value. The match ignores case and cuts
 * the name to thirty characters. It must return an empty string when nothing matches or the XML
 * breaks first. DbTarget::Parse must turn "Key=Value;" connection strings into a backend kind and
 * its settings, and refuse strings it cannot use.
 */
#include "logging/DbConf.h"
#include "logging/DbTarget.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// name labels the case, document is the XML input, and expected is the string it must yield, empty
// for none.
struct DbConfCase {
    const char* name;
    const char* document;
    const char* expected;
};

// Found by googletest through argument lookup, so failure messages show the case name instead of
// raw bytes.
void PrintTo(const DbConfCase& c, std::ostream* os) {
    *os << c.name;
}

class DbConfTest : public ::testing::TestWithParam<DbConfCase> {};

TEST_P(DbConfTest, FindsTheConnectionStringByPosition) {
    const DbConfCase& c = GetParam();
    EXPECT_EQ(DbConf::ConnectionStringFromBuffer(c.document), QString::fromUtf8(c.expected));
}

// Each instance is named after its case, e.g.
// Files/DbConfTest.FindsTheConnectionStringByPosition/Plain, so names must be letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DbConfTest,
    ::testing::Values(
        DbConfCase{"Plain",
                   "<db><defaultdatabase name=\"main\"/><main cs=\"Driver=QSQLITE;Database=a\"/>"
                   "</db>",
                   "Driver=QSQLITE;Database=a"},
        // Attribute names are not looked at: the first attribute's value counts.
        DbConfCase{"FirstAttributeWhateverItsName",
                   "<db><DefaultDatabase x=\"Main\" y=\"other\"/><other v=\"no\"/>"
                   "<MAIN q=\"yes\" v=\"no\"/></db>",
                   "yes"},
        DbConfCase{"EntryBeforeDefaultDatabaseIsNotSeen",
                   "<db><main cs=\"early\"/><defaultdatabase name=\"main\"/></db>", ""},
        DbConfCase{"FirstDefaultDatabaseWins",
                   "<db><defaultdatabase name=\"a\"/><defaultdatabase name=\"b\"/><b v=\"B\"/>"
                   "<a v=\"A\"/></db>",
                   "A"},
        DbConfCase{"FirstEntryAfterItWins",
                   "<db><defaultdatabase name=\"a\"/><a v=\"one\"/><a v=\"two\"/></db>", "one"},
        DbConfCase{"NameCutToThirtyCharacters",
                   "<db><defaultdatabase name=\"abcdefghijabcdefghijabcdefghijXYZ\"/>"
                   "<abcdefghijabcdefghijabcdefghij v=\"cut\"/></db>",
                   "cut"},
        DbConfCase{"EntryWithoutAttributes", "<db><defaultdatabase name=\"a\"/><a/></db>", ""},
        DbConfCase{"MalformedBeforeTheEntry", "<db><defaultdatabase name=\"a\"><a v=\"x\"", ""},
        DbConfCase{"NotXml", "Driver=QSQLITE", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A relative SQLite path joins the app folder: "log/sys.db" under "/opt/ids" gives
// "/opt/ids/log/sys.db". Keys and driver names ignore case and surrounding spaces, and the final
// ';' is optional.
TEST(DbTargetTest, ReadsConnectionStrings) {
    const QString app = QStringLiteral("/opt/ids");
    const auto sqlite = DbTarget::Parse(QStringLiteral("Driver=QSQLITE;Database=log/sys.db;"), app);
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->kind, DbTarget::Kind::SQLite);
    EXPECT_EQ(sqlite->database, QStringLiteral("/opt/ids/log/sys.db"));

    const auto absolute =
        DbTarget::Parse(QStringLiteral(" driver = qsqlite ; DATABASE=/var/x.db"), app);
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->database, QStringLiteral("/var/x.db"));

    const auto pg = DbTarget::Parse(
        QStringLiteral("Driver=QPSQL;Host=db.local;Port=5433;Database=ids;User=console;"), app);
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->kind, DbTarget::Kind::PostgreSQL);
    EXPECT_EQ(pg->host, QStringLiteral("db.local"));
    EXPECT_EQ(pg->port, 5433);
    EXPECT_EQ(pg->database, QStringLiteral("ids"));
    EXPECT_EQ(pg->user, QStringLiteral("console"));
}

// Each must parse to nothing. The cases are no database, an unsupported driver, no driver, a
// password in the string, a port above 65535 or not numeric, and a key without '='.
TEST(DbTargetTest, RefusesWhatItCannotUseSafely) {
    const QString app = QStringLiteral("/opt/ids");
    for (const char* text :
         {"", "Driver=QSQLITE", "Driver=QODBC;Database=x", "Database=x",
          "Driver=QPSQL;Database=ids;Password=secret", "Driver=QPSQL;Database=ids;Port=70000",
          "Driver=QPSQL;Database=ids;Port=abc", "Driver=QSQLITE;Database"})
        EXPECT_FALSE(DbTarget::Parse(QString::fromUtf8(text), app)) << text;
}

} // namespace
} // namespace lk
