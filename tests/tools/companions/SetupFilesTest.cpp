// The files and records of the parameter set-up tool: the writers it uses beside the console's
// readers, its checks, and what it writes into an installation.
#include "cfgdesk/InstallationSetup.h"
#include "cfgdesk/SetupValues.h"
#include "logging/DbConf.h"
#include "logging/DbTarget.h"
#include "platform/CopyDataRecord.h"
#include "shell/ClassConf.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cfgdesk;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one. Tests that must tell these apart use QFile::exists.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function. A failed open ends only this helper, and the caller keeps
// running with the failure recorded.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reference copies from the source tree, the same files the fixtures install.
QByteArray Shipped(const char* name) {
    return ReadBytes(QStringLiteral(LARKSPUR_SOURCE_DIR "/share/etc/") + QLatin1String(name));
}

// UTF-16 little-endian with a leading byte-order mark, the form console.conf is expected in. The
// mark's two bytes are skipped when the written file is read back further down.
QByteArray Utf16WithBom(const QString& text) {
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return utf16.encode(text);
}

TEST(ClassConfWriter, RendersTheShippedFileAndEditsOnlyTheAddress) {
    EXPECT_EQ(lk::ClassConf::Render(QStringLiteral("127.0.0.1")), Shipped("class.conf"));

    // Copied as it stands from the expected output and used only as opaque text.
    const QByteArray label = "yv2+3bSryuQgSVAgtdjWtw==";
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after; // empty: refused
    };
    // Element and attribute names are matched without regard to case, and quoting, spacing and
    // other elements are kept. Only the first bindip that has a value is edited. A bindip without
    // a value gets one as its first attribute. With no bindip, a full element is inserted as the
    // first child, and a self-closing empty root is expanded to hold it. Malformed or empty input
    // is refused.
    const Case cases[] = {
        {"shipped file", Shipped("class.conf"),
         "<CLASS>\n<bindip name=\"" + label +
             "\" value=\"10.2.3.4\" type=\"3\" use=\"true\"/>\n</CLASS>"},
        {"other case, single quotes, other parameters kept",
         "<?xml version=\"1.0\"?>\n<CLASS>\n<masterip name=\"eA==\" value=\"1.1.1.1\"/>\n"
         "<BindIP type='3' VALUE = '9.9.9.9' use='true'/>\n</CLASS>\n",
         "<?xml version=\"1.0\"?>\n<CLASS>\n<masterip name=\"eA==\" value=\"1.1.1.1\"/>\n"
         "<BindIP type='3' VALUE = '10.2.3.4' use='true'/>\n</CLASS>\n"},
        {"the first bindip with a value is the one the console reads",
         "<CLASS><bindip name=\"x\"/><bindip value=\"1.2.3.4\"/></CLASS>",
         "<CLASS><bindip name=\"x\"/><bindip value=\"10.2.3.4\"/></CLASS>"},
        {"a bindip without a value gets one", "<CLASS>\n<bindip name=\"x\" type=\"3\"/>\n</CLASS>",
         "<CLASS>\n<bindip value=\"10.2.3.4\" name=\"x\" type=\"3\"/>\n</CLASS>"},
        {"no bindip: added as the first parameter",
         "<CLASS>\n<filtertime value=\"180\"/>\n</CLASS>",
         "<CLASS>\n<bindip name=\"" + label +
             "\" value=\"10.2.3.4\" type=\"3\" use=\"true\"/>\n<filtertime "
             "value=\"180\"/>\n</CLASS>"},
        {"empty root", "<CLASS />",
         "<CLASS>\n<bindip name=\"" + label +
             "\" value=\"10.2.3.4\" type=\"3\" use=\"true\"/>\n</CLASS>"},
        {"not well-formed", "<CLASS><bindip value=\"1.2.3.4\"></CLASS>", ""},
        {"no root", "", ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is std::optional, and nullopt means refused, which the empty expected text
        // marks.
        const auto edited = lk::ClassConf::WithBindAddress(c.before, QStringLiteral("10.2.3.4"));
        if (c.after.isEmpty()) {
            EXPECT_FALSE(edited.has_value());
            continue;
        }
        ASSERT_TRUE(edited.has_value());
        EXPECT_EQ(*edited, c.after);
        // The console reads the new address back.
        const QString path = dir.filePath(QStringLiteral("class.conf"));
        WriteBytes(path, *edited);
        // Writing the bytes and reading them through ClassConf::Read checks that the edit lands
        // where the reader looks, not only that the bytes match.
        EXPECT_EQ(lk::ClassConf::Read(path).bindText, QStringLiteral("10.2.3.4"));
    }
}

TEST(DbConfWriter, RendersTheShippedFormAndReadsBack) {
    // Rendering the name "local" with the shipped SQLite connection must reproduce the shipped
    // db.conf exactly.
    EXPECT_EQ(lk::DbConf::Render(QStringLiteral("local"),
                                 QStringLiteral("Driver=QSQLITE;Database=log/syslog.db;")),
              Shipped("db.conf"));
    // The second string has non-ASCII text and the XML characters &, ", < and >. Reading it back
    // unchanged shows that Render escapes them and the reader undoes it.
    const QStringList connections = {
        QStringLiteral("Driver=QPSQL;Host=db.example;Port=5432;Database=ids;User=ops;"),
        QStringLiteral("Driver=QSQLITE;Database=日志/a&b \"c\" <d>.db;"),
    };
    for (const QString& connection : connections) {
        const QByteArray doc = lk::DbConf::Render(QStringLiteral("server"), connection);
        EXPECT_EQ(lk::DbConf::ConnectionStringFromBuffer(doc), connection);
    }
    // Names Render refuses by returning an empty array: empty, starting with a digit, containing a
    // blank or a quote, beginning with "xml", and a 31-character name.
    for (const char* bad :
         {"", "1st", "a b", "a\"b", "xmlentry", "abcdefghijklmnopqrstuvwxyz01234"})
        EXPECT_TRUE(lk::DbConf::Render(QString::fromLatin1(bad), QStringLiteral("x")).isEmpty())
            << bad;
}

TEST(DbTargetWriter, ConnectionStringsReadBackAsTheSameTarget) {
    using Kind = lk::DbTarget::Kind;
    // Targets list kind, database, host, port and user in that order. A port of 0 and an empty
    // host or user are left out of the string, as the third case shows.
    struct Case {
        lk::DbTarget target;
        const char* expected; // nullptr: cannot be written
    };
    // The refused targets have a semicolon in the path, a leading blank, a newline in the host, an
    // empty PostgreSQL database, and port 70000, which is above 65535.
    const Case cases[] = {
        {{Kind::SQLite, "log/syslog.db", {}, 0, {}}, "Driver=QSQLITE;Database=log/syslog.db;"},
        {{Kind::PostgreSQL, "ids", "db.example", 5433, "ops"},
         "Driver=QPSQL;Host=db.example;Port=5433;Database=ids;User=ops;"},
        {{Kind::PostgreSQL, "ids", {}, 0, {}}, "Driver=QPSQL;Database=ids;"},
        {{Kind::SQLite, "a;b.db", {}, 0, {}}, nullptr},
        {{Kind::SQLite, " padded.db", {}, 0, {}}, nullptr},
        {{Kind::PostgreSQL, "ids", "host\nname", 0, {}}, nullptr},
        {{Kind::PostgreSQL, "", "h", 0, {}}, nullptr},
        {{Kind::PostgreSQL, "ids", "h", 70000, {}}, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = c.target.ConnectionString();
        if (!c.expected) {
            EXPECT_FALSE(text.has_value()) << c.target.database.toStdString();
            continue;
        }
        ASSERT_TRUE(text.has_value()) << c.expected;
        EXPECT_EQ(*text, QString::fromLatin1(c.expected));
        // Parse is given an installation root. Kind, host, port and user must survive the round
        // trip. The database is checked only through the exact string above.
        const auto back = lk::DbTarget::Parse(*text, QStringLiteral("/opt/lk"));
        ASSERT_TRUE(back.has_value()) << c.expected;
        EXPECT_EQ(back->kind, c.target.kind);
        EXPECT_EQ(back->host, c.target.host);
        EXPECT_EQ(back->port, c.target.port);
        EXPECT_EQ(back->user, c.target.user);
    }
}

TEST(SetupRecords, BytesAtTheOffsetsTheConsoleReads) {
    const QByteArray limits = lk::CopyDataRecord::EncodeAlertLimits(3, 200, true);
    // 88 zero bytes except three little-endian 32-bit fields: groups at offset 76, alerts at 80
    // and the clock flag at 84.
    QByteArray expected(88, '\0');
    expected[76] = 3;
    expected[80] = char(200);
    expected[84] = 1;
    EXPECT_EQ(limits, expected);
    const auto decoded = lk::CopyDataRecord::Decode(1, limits);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->GroupCount(), 5); // the console raises counts below 5
    EXPECT_EQ(decoded->AlertCount(), 200);
    EXPECT_TRUE(decoded->ClockSync());
    // Encoding does not clamp. 70000 is 0x00011170, so its little-endian bytes at offset 76 are 70
    // 11 01 00, while alert count 5 is 05 00 00 00 at offset 80.
    EXPECT_EQ(lk::CopyDataRecord::EncodeAlertLimits(70000, 5, false).mid(80, 4),
              QByteArray("\x05\0\0\0", 4));
    EXPECT_EQ(lk::CopyDataRecord::EncodeAlertLimits(70000, 5, false).mid(76, 4),
              QByteArray("\x70\x11\x01\0", 4));

    // The address text followed by one NUL byte.
    EXPECT_EQ(lk::CopyDataRecord::EncodeBindAddress("10.0.0.1"), QByteArray("10.0.0.1\0", 9));
    const auto bind =
        lk::CopyDataRecord::Decode(2, lk::CopyDataRecord::EncodeBindAddress("10.0.0.1"));
    ASSERT_TRUE(bind.has_value());
    // The address decodes as a host-order integer: 10<<24 | 0<<16 | 0<<8 | 1 = 0x0A000001.
    EXPECT_EQ(bind->Address(), 0x0A000001u);
    // A 32-character text is refused with an empty result.
    EXPECT_TRUE(lk::CopyDataRecord::EncodeBindAddress(QByteArray(32, '1')).isEmpty());
}

// An entry with one text field given.
SetupEntry With(std::optional<QString> SetupEntry::*field, const char* text) {
    // Through the pointer to member, one helper fills any optional text field of SetupEntry and
    // leaves the others unset.
    SetupEntry entry;
    entry.*field = QString::fromUtf8(text);
    return entry;
}

TEST(SetupCheck, RefusesBadValuesWithTheField) {
    const SetupValues current;
    // The valid PostgreSQL entry, kept as typed text: kind, path, host, port, database, user.
    DatabaseEntry pg{DatabaseSetting::Kind::PostgreSQL, {}, "db.example", "5432", "ids", "ops"};
    // Copies the valid entry, applies one change and wraps it. Each case therefore differs from a
    // valid entry in one field only, and the refusal must name that field.
    auto withPg = [&](auto change) {
        DatabaseEntry e = pg;
        change(e);
        SetupEntry entry;
        entry.database = e;
        return entry;
    };
    struct Case {
        const char* name;
        SetupEntry entry;
        SetupField field;
    };
    // Limits shown: groups 4 and alerts -1 are below 5, 1001 groups and 10001 alerts are over the
    // limit, clock flag 2 is refused, ports 0 and 65536 fall outside 1 to 65535, a blank in the
    // host is refused, and so are semicolons in database or user, the character that separates
    // connection-string keys. A blank-only SQLite path counts as empty.
    const Case cases[] = {
        {"address with three parts", With(&SetupEntry::bindAddress, "10.0.0"),
         SetupField::BindAddress},
        {"address part over 255", With(&SetupEntry::bindAddress, "10.0.0.256"),
         SetupField::BindAddress},
        {"host name as address", With(&SetupEntry::bindAddress, "console.local"),
         SetupField::BindAddress},
        {"group count below 5", With(&SetupEntry::groupCount, "4"), SetupField::GroupCount},
        {"group count above the limit", With(&SetupEntry::groupCount, "1001"),
         SetupField::GroupCount},
        {"group count not a number", With(&SetupEntry::groupCount, "many"), SetupField::GroupCount},
        {"alert count below 5", With(&SetupEntry::alertCount, "-1"), SetupField::AlertCount},
        {"alert count above the limit", With(&SetupEntry::alertCount, "10001"),
         SetupField::AlertCount},
        {"clock flag 2", With(&SetupEntry::clockSync, "2"), SetupField::ClockSync},
        {"port not a number", withPg([](DatabaseEntry& e) { e.port = QStringLiteral("54x"); }),
         SetupField::PostgresPort},
        {"port 0", withPg([](DatabaseEntry& e) { e.port = QStringLiteral("0"); }),
         SetupField::PostgresPort},
        {"port 65536", withPg([](DatabaseEntry& e) { e.port = QStringLiteral("65536"); }),
         SetupField::PostgresPort},
        {"host with a blank", withPg([](DatabaseEntry& e) { e.host = QStringLiteral("db host"); }),
         SetupField::PostgresHost},
        {"database with a semicolon",
         withPg([](DatabaseEntry& e) { e.database = QStringLiteral("ids;Password=x"); }),
         SetupField::PostgresDatabase},
        {"user with a semicolon", withPg([](DatabaseEntry& e) { e.user = QStringLiteral("a;b"); }),
         SetupField::PostgresUser},
        {"empty SQLite path", withPg([](DatabaseEntry& e) {
             e.kind = DatabaseSetting::Kind::SQLite;
             e.path = QStringLiteral(" ");
         }),
         SetupField::SqlitePath},
    };
    for (const Case& c : cases) {
        const auto result = CheckSetup(c.entry, current);
        // CheckSetup returns a variant of SetupValues or SetupRefusal, and get_if yields null when
        // the result holds the other alternative.
        const auto* refusal = std::get_if<SetupRefusal>(&result);
        ASSERT_NE(refusal, nullptr) << c.name;
        EXPECT_EQ(refusal->field, c.field) << c.name;
        EXPECT_FALSE(refusal->reason.isEmpty()) << c.name;
    }

    SetupEntry good;
    good.database = pg;
    // Surrounding blanks are trimmed, so " 30 " becomes 30. Alert count 5 is the lowest value
    // accepted, "1" turns clock sync on, and the port text "5432" becomes the integer 5432.
    good.groupCount = QStringLiteral(" 30 ");
    good.alertCount = QStringLiteral("5");
    good.clockSync = QStringLiteral("1");
    good.bindAddress = QStringLiteral("192.168.1.20");
    const auto result = CheckSetup(good, current);
    const auto* values = std::get_if<SetupValues>(&result);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->groupCount, 30);
    EXPECT_EQ(values->alertCount, 5);
    EXPECT_TRUE(values->clockSync);
    EXPECT_EQ(values->bindAddress, QStringLiteral("192.168.1.20"));
    ASSERT_TRUE(values->database.has_value());
    EXPECT_EQ(values->database->port, 5432);
    EXPECT_EQ(values->database->user, QStringLiteral("ops"));
}

TEST(SetupCheck, PostgresOptions) {
    struct Case {
        const char* text;
        const char* host; // nullptr: no such shape
        const char* port;
        const char* database;
        const char* user;
    };
    // The shape is host:port/database/user. An IPv6 host sits in brackets, which are removed. The
    // user may be empty, but its slash is required. Refused shapes lack the port, lack the user
    // part, or have a bracket not followed by a colon.
    const Case cases[] = {
        {"db.example:5432/ids/ops", "db.example", "5432", "ids", "ops"},
        {"[::1]:5433/ids/", "::1", "5433", "ids", ""},
        {"10.0.0.5:x/ids/ops", "10.0.0.5", "x", "ids", "ops"}, // the port is checked later
        {"db.example/ids/ops", nullptr, nullptr, nullptr, nullptr},
        {"db.example:5432/ids", nullptr, nullptr, nullptr, nullptr},
        {"[::1]5432/ids/ops", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Returns text fields only, and nullopt for any other shape.
        const auto e = ParsePostgresOption(QString::fromLatin1(c.text));
        ASSERT_EQ(e.has_value(), c.host != nullptr) << c.text;
        if (!e)
            continue;
        EXPECT_EQ(e->host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(e->port, QString::fromLatin1(c.port)) << c.text;
        EXPECT_EQ(e->database, QString::fromLatin1(c.database)) << c.text;
        EXPECT_EQ(e->user, QString::fromLatin1(c.user)) << c.text;
    }
}

class InstallationFiles : public ::testing::Test {
protected:
    // Installs the shipped class.conf and db.conf but no console.conf, so Load uses defaults for
    // the console settings.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("etc"));
        WriteBytes(Path("etc/class.conf"), Shipped("class.conf"));
        WriteBytes(Path("etc/db.conf"), Shipped("db.conf"));
    }
    QString Path(const char* relative) const { return dir_.filePath(QLatin1String(relative)); }

    QTemporaryDir dir_;
};

TEST_F(InstallationFiles, WritesEachChangedFileInItsFormatAndListsItsRecord) {
    const InstallationSetup setup(dir_.path());
    const SetupSnapshot loaded = setup.Load();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    ASSERT_TRUE(loaded.values.database.has_value());
    // The shipped SQLite path stays relative, as written in db.conf.
    EXPECT_EQ(loaded.values.database->path, QStringLiteral("log/syslog.db"));
    EXPECT_EQ(loaded.values.bindAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(loaded.values.alertCount, 100);

    SetupValues wanted = loaded.values;
    wanted.groupCount = 30;
    wanted.alertCount = 200;
    wanted.clockSync = true;
    wanted.bindAddress = QStringLiteral("10.10.0.1");
    wanted.database =
        DatabaseSetting{DatabaseSetting::Kind::PostgreSQL, {}, "db.example", 5432, "ids", "ops"};
    // Apply writes only the files whose values changed and returns failure text, one change line
    // per value and the records for the console.
    const InstallationSetup::Outcome out = setup.Apply(wanted);
    EXPECT_TRUE(out.failure.isEmpty()) << out.failure.toStdString();

    EXPECT_EQ(ReadBytes(Path("etc/class.conf")),
              "<CLASS>\n<bindip name=\"yv2+3bSryuQgSVAgtdjWtw==\" value=\"10.10.0.1\" type=\"3\" "
              "use=\"true\"/>\n</CLASS>");
    // console.conf is created from defaults plus the new values, in UTF-16 with a byte-order mark
    // and CRLF line ends. The values 30, 200 and clock sync 1 land in alertmsggroupcount,
    // alertmsgcount and agentclocksync.
    EXPECT_EQ(ReadBytes(Path("etc/console.conf")),
              Utf16WithBom(QStringLiteral(
                  "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                  "<customwinfirstrun value=\"1\" />\r\n<customgroup value=\"0\" />\r\n"
                  "<customruleid value=\"0\" />\r\n<customsip value=\"\" />\r\n"
                  "<customdip value=\"\" />\r\n<customagent value=\"\" />\r\n"
                  "<issaveagentitem value=\"0\" />\r\n<bisquerywinshowonexit value=\"1\" />\r\n"
                  "<enabledaddrbook value=\"1\" />\r\n<bistipsruleexpire value=\"1\" />\r\n"
                  "<agentclocksync value=\"1\" />\r\n<bistipscustomalertinfo value=\"1\" />\r\n"
                  "<bistipslanalertinfo value=\"1\" />\r\n<bistipsloginwinshow value=\"1\" />\r\n"
                  "<alertgroupstate value=\"0\" />\r\n<alertmsggroupcount value=\"30\" />\r\n"
                  "<alertmsgcount value=\"200\" />\r\n</root>")));
    const QByteArray db = ReadBytes(Path("etc/db.conf"));
    // Only the tail is compared, and the lines before the dbconf element are not checked.
    EXPECT_TRUE(db.endsWith("<dbconf>\n  <defaultdatabase name=\"server\"/>\n"
                            "  <server connection=\"Driver=QPSQL;Host=db.example;Port=5432;"
                            "Database=ids;User=ops;\"/>\n</dbconf>\n"))
        << db.toStdString();

    // The address before the reconnect that the database change asks for.
    const QList<ConsoleRecord> expected = {
        {2, QByteArray("10.10.0.1\0", 10)},
        {1, lk::CopyDataRecord::EncodeAlertLimits(30, 200, true)},
        {0, {}},
    };
    // Groups, alerts and clock sync share one kind-1 record, and the database change is kind 0
    // with no bytes.
    EXPECT_EQ(out.records, expected);
    // Five change lines: address, group count, alert count, clock sync and database.
    EXPECT_EQ(out.changes.size(), 5) << out.changes.join('\n').toStdString();

    // The same values again change nothing.
    const QByteArray before = ReadBytes(Path("etc/console.conf"));
    // Applying the values just loaded is a no-op: no change lines, no records and the file bytes
    // untouched.
    const InstallationSetup::Outcome again = setup.Apply(setup.Load().values);
    EXPECT_TRUE(again.changes.isEmpty());
    EXPECT_TRUE(again.records.isEmpty());
    EXPECT_EQ(ReadBytes(Path("etc/console.conf")), before);
}

TEST_F(InstallationFiles, KeepsTheOtherSettingsAndSavedDetectors) {
    // A console.conf holding settings the tool does not edit, plus an agentitem element, all of
    // which must survive a rewrite.
    const QString conf = QStringLiteral(
        "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n<customsip value=\"10.1.1.1\" />\r\n"
        "<issaveagentitem value=\"1\" />\r\n<alertgroupstate value=\"7\" />\r\n"
        "<agentitem agentitemip=\"10.10.0.11\" agentitemtype=\"1\" agentitemos=\"7\" "
        "/>\r\n</root>");
    WriteBytes(Path("etc/console.conf"), Utf16WithBom(conf));
    const InstallationSetup setup(dir_.path());
    SetupValues wanted = setup.Load().values;
    wanted.alertCount = 300;
    // Only the alert count changed, so exactly one record (kind 1) is produced.
    EXPECT_EQ(setup.Apply(wanted).records.size(), 1);
    // Skips the two-byte mark before reading the UTF-16 text.
    const QString written = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(ReadBytes(Path("etc/console.conf")).constData() + 2));
    for (const char* kept :
         {"<customsip value=\"10.1.1.1\" />", "<issaveagentitem value=\"1\" />",
          "<alertgroupstate value=\"7\" />", "<alertmsgcount value=\"300\" />",
          "<agentitem agentitemip=\"10.10.0.11\" agentitemtype=\"1\" agentitemos=\"7\" />"})
        EXPECT_TRUE(written.contains(QLatin1String(kept))) << kept;
}

TEST_F(InstallationFiles, AnUnreadableFileStopsEveryWrite) {
    // The bindip and CLASS elements are never closed, so the file cannot be parsed.
    WriteBytes(Path("etc/class.conf"), "<CLASS><bindip value=\"1.2.3.4\">");
    const InstallationSetup setup(dir_.path());
    const SetupSnapshot loaded = setup.Load();
    EXPECT_FALSE(loaded.problems.isEmpty());
    SetupValues wanted = loaded.values;
    wanted.alertCount = 300;
    wanted.bindAddress = QStringLiteral("10.0.0.1");
    const InstallationSetup::Outcome out = setup.Apply(wanted);
    // One unreadable file blocks every write, including console.conf, which alone holds the alert
    // count. Nothing is sent, and class.conf keeps its broken bytes.
    EXPECT_FALSE(out.failure.isEmpty());
    EXPECT_TRUE(out.records.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("etc/console.conf")));
    EXPECT_EQ(ReadBytes(Path("etc/class.conf")), "<CLASS><bindip value=\"1.2.3.4\">");
}

TEST_F(InstallationFiles, SqlitePathsCompareAsTheFileTheConsoleOpens) {
    const InstallationSetup setup(dir_.path());
    SetupValues wanted = setup.Load().values;
    // An absolute path to the same file in the installation counts as unchanged, so a relative
    // path is resolved against the installation folder before comparing.
    wanted.database->path = dir_.filePath(QStringLiteral("log/syslog.db")); // absolute, same file
    EXPECT_TRUE(setup.Apply(wanted).records.isEmpty());
    // A different file yields one kind-0 record, and db.conf is rewritten with the relative path
    // as given.
    wanted.database->path = QStringLiteral("log/other.db");
    const auto out = setup.Apply(wanted);
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.first().kind, 0);
    EXPECT_EQ(lk::DbConf::ConnectionString(Path("etc/db.conf")),
              QStringLiteral("Driver=QSQLITE;Database=log/other.db;"));
}

} // namespace
