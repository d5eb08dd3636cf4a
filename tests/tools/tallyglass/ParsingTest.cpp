/*
 * Checks the pure parsing and formatting helpers behind the command line, the filter bar, the
 * alert list and the CSV export, without any database. Most tests are tables of input and expected
 * output run in a loop, and each assertion streams the offending input so that a failure names its
 * case. The helpers cover IPv4 ranges, single field values, command-line options, the conversion
 * between filter-bar fields and AlertFilter, quick time ranges, narrowing a filter by one
 * condition, keyset paging, filling in empty hours, and CSV cells and rows.
 */
#include "tallyglass/AddressRange.h"
#include "tallyglass/ArchiveReader.h"
#include "tallyglass/CommandLine.h"
#include "tallyglass/CsvWriter.h"
#include "tallyglass/FilterFields.h"
#include "tallyglass/KeysetPager.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// Dereferences the parsed value without checking it, so it is only called with text that is known
// to be valid.
QDateTime At(const char* text) {
    return *ParseDateTime(QString::fromLatin1(text));
}

TEST(AddressRangeTest, ReadsAddressesAndBlocks) {
    struct Case {
        const char* text;
        // An empty range means Parse must refuse the text; otherwise it holds the expected first
        // and last addresses.
        std::optional<std::pair<quint32, quint32>> range;
    };
    const Case cases[] = {
        {"10.1.2.3", {{0x0A010203, 0x0A010203}}},
        {"10.1.0.0/16", {{0x0A010000, 0x0A01FFFF}}},
        {"10.1.2.3/24", {{0x0A010200, 0x0A0102FF}}}, // host bits ignored
        {"0.0.0.0/0", {{0, 0xFFFFFFFF}}},
        {"255.255.255.255/32", {{0xFFFFFFFF, 0xFFFFFFFF}}},
        {"128.0.0.0/1", {{0x80000000, 0xFFFFFFFF}}},
        {" 192.168.1.0/24 ", {{0xC0A80100, 0xC0A801FF}}},
        {"", std::nullopt},
        {"10.1.2", std::nullopt},
        {"10.1.2.3.4", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"10.1.2.3/33", std::nullopt},
        {"10.1.2.3/", std::nullopt},
        {"10.1.2.3/-1", std::nullopt},
        {"10.1.2.3/+8", std::nullopt},
        {"10.1.2.3/8/8", std::nullopt},
        {"10.1.2.3 /8", std::nullopt},
        {"10.1.2.3/008", std::nullopt},
        {"/8", std::nullopt},
        {"a.b.c.d", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<AddressRange> got = AddressRange::Parse(QString::fromLatin1(c.text));
        // This is an ASSERT, not an EXPECT, so c.range is only dereferenced when both sides have a
        // value.
        ASSERT_EQ(got.has_value(), c.range.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->first, c.range->first) << c.text;
            EXPECT_EQ(got->last, c.range->second) << c.text;
        }
    }
}

TEST(AddressRangeTest, WritesTheFormItReads) {
    const std::pair<AddressRange, const char*> cases[] = {
        {{0x0A010203, 0x0A010203}, "10.1.2.3"},
        {{0x0A010000, 0x0A01FFFF}, "10.1.0.0/16"},
        {{0, 0xFFFFFFFF}, "0.0.0.0/0"},
        {{0x0A010200, 0x0A010201}, "10.1.2.0/31"},
        {{0x0A010201, 0x0A010202}, "10.1.2.1-10.1.2.2"}, // not aligned: no block
        {{0x0A010200, 0x0A010202}, "10.1.2.0-10.1.2.2"},
    };
    for (const auto& [range, text] : cases) {
        EXPECT_EQ(range.Text(), QString::fromLatin1(text));
        // The round trip is only checked for the address and prefix forms, which are the forms the
        // Parse cases above accept.
        if (!QString::fromLatin1(text).contains(u'-')) {
            EXPECT_EQ(AddressRange::Parse(range.Text()), range) << text;
        }
    }
}

// Only the exact "YYYY-MM-DD HH:MM:SS" form with two-digit fields is valid: no T separator, no
// surrounding whitespace, no impossible date such as February 30 and no hour 24.
TEST(FieldParsingTest, ReadsOnlyWhatItNames) {
    EXPECT_EQ(ParseDateTime(u"2026-03-01 08:00:00"), QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    for (const char* bad :
         {"2026-3-1 08:00:00", "2026-03-01T08:00:00", "2026-02-30 00:00:00", "2026-03-01 24:00:00",
          "2026-03-01", " 2026-03-01 08:00:00", "2026-03-01 08:00:00\n", ""})
        EXPECT_FALSE(ParseDateTime(QString::fromLatin1(bad))) << bad;

    // Rule numbers cover the full unsigned 32-bit range; 4294967296 is one past it, and signs or
    // spaces are refused.
    EXPECT_EQ(ParseRuleId(u"4294967295"), 4294967295u);
    EXPECT_EQ(ParseRuleId(u"0"), 0u);
    for (const char* bad : {"4294967296", "-1", "+5", "12x", " 12", "", "99999999999"})
        EXPECT_FALSE(ParseRuleId(QString::fromLatin1(bad))) << bad;

    EXPECT_EQ(ParsePort(u"65535"), 65535);
    for (const char* bad : {"65536", "-1", "8o", ""})
        EXPECT_FALSE(ParsePort(QString::fromLatin1(bad))) << bad;

    // A detector must be one dotted address with no zero-padded octet and no prefix; it is
    // returned as the same text.
    EXPECT_EQ(ParseDetector(u"10.10.0.11"), QStringLiteral("10.10.0.11"));
    for (const char* bad : {"10.10.0", "010.10.0.11", "10.10.0.11/32", " 10.10.0.11", ""})
        EXPECT_FALSE(ParseDetector(QString::fromLatin1(bad))) << bad;
}

// Each filter option fills one AlertFilter field, and a --dst given as a single address becomes a
// one-address range.
TEST(CommandLineTest, ReadsTheExportAndItsFilters) {
    const auto outcome = CommandLine::Parse(
        {"--app-path", "/opt/ids", "--export", "out.csv", "--from", "2026-03-01 00:00:00", "--to",
         "2026-03-01 23:59:59", "--src", "10.1.0.0/16", "--dst", "192.168.1.10", "--rule", "10002",
         "--detector", "10.10.0.11", "--text", "nmap"});
    ASSERT_TRUE(outcome.commandLine) << outcome.error.toStdString();
    const CommandLine& line = *outcome.commandLine;
    EXPECT_EQ(line.appPath, QStringLiteral("/opt/ids"));
    EXPECT_EQ(line.exportFile, QStringLiteral("out.csv"));
    AlertFilter expected;
    expected.from = At("2026-03-01 00:00:00");
    expected.to = At("2026-03-01 23:59:59");
    expected.src = AddressRange{0x0A010000, 0x0A01FFFF};
    expected.dst = AddressRange::Single(0xC0A8010A);
    expected.ruleId = 10002;
    expected.detector = QStringLiteral("10.10.0.11");
    expected.text = QStringLiteral("nmap");
    EXPECT_EQ(line.filter, expected);

    // An empty argument list is valid and yields a command line with no export file, which is the
    // case where no export is run.
    const auto window = CommandLine::Parse({});
    ASSERT_TRUE(window.commandLine);
    EXPECT_FALSE(window.commandLine->exportFile);
}

// Every case must yield no command line and an error containing the given reason; a repeated
// --export and a filter option without --export are both refused.
TEST(CommandLineTest, RefusesBadArguments) {
    const std::pair<QStringList, const char*> cases[] = {
        {{"--bogus"}, "unknown argument"},
        {{"export.csv"}, "unknown argument"},
        {{"--export"}, "needs a value"},
        {{"--export", ""}, "needs a file name"},
        {{"--export", "a.csv", "--export", "b.csv"}, "given twice"},
        {{"--export", "a.csv", "--src", "10.1.2.0/33"}, "no IPv4 address or CIDR"},
        {{"--export", "a.csv", "--dst", "host.example"}, "no IPv4 address or CIDR"},
        {{"--export", "a.csv", "--from", "2026-03-01"}, "is not \"YYYY-MM-DD HH:MM:SS\""},
        {{"--export", "a.csv", "--to", "yesterday"}, "is not \"YYYY-MM-DD HH:MM:SS\""},
        {{"--export", "a.csv", "--from", "2026-03-02 00:00:00", "--to", "2026-03-01 00:00:00"},
         "--from is after --to"},
        {{"--export", "a.csv", "--rule", "-1"}, "no rule number"},
        {{"--export", "a.csv", "--detector", "10.10.0.300"}, "no IPv4 address"},
        {{"--export", "a.csv", "--text", ""}, "needs a word"},
        {{"--src", "10.1.0.0/16"}, "need --export"},
        {{"--app-path", ""}, "needs a folder"},
    };
    for (const auto& [args, reason] : cases) {
        const auto outcome = CommandLine::Parse(args);
        EXPECT_FALSE(outcome.commandLine) << args.join(u' ').toStdString();
        EXPECT_TRUE(outcome.error.contains(QString::fromLatin1(reason)))
            << args.join(u' ').toStdString() << " -> " << outcome.error.toStdString();
    }
}

// The window toolkit's own options are left to it; everything else is checked as ours.
TEST(CommandLineTest, LeavesTheToolkitItsOptions) {
    // Toolkit options are dropped in their -name, --name and -name=value forms, together with a
    // following value; -platformx only starts with a toolkit name, so it is kept. In the fourth
    // case, -platform is removed even though it sits where --app-path's value would go.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"-platform", "offscreen", "--app-path", "/opt/x"}, {"--app-path", "/opt/x"}},
        {{"--platform", "xcb", "-reverse", "--style", "Fusion"}, {}},
        {{"-style=Fusion", "--bogus"}, {"--bogus"}},
        {{"--app-path", "-platform"}, {"--app-path"}}, // a value that looks like an option
        {{"-platformx", "--export", "a.csv"}, {"-platformx", "--export", "a.csv"}},
    };
    for (const auto& [args, kept] : cases)
        EXPECT_EQ(CommandLine::WithoutToolkitOptions(args), kept) << args.join(u' ').toStdString();
}

// Here the custom start carries an extra 999 ms that is cut to whole seconds, the severity index 2
// becomes bit 1 << 2, the source text is trimmed, and the all-digit ruleOrText becomes ruleId
// while text stays empty.
TEST(FilterFieldsTest, TurnsTheBarIntoAFilterOrAReason) {
    const QDateTime now = At("2026-03-05 12:30:00");
    AlertFilterFields fields;
    fields.range = QuickRange::Custom;
    fields.customFrom = At("2026-03-01 00:00:00").addMSecs(999);
    fields.customTo = At("2026-03-01 23:59:59");
    fields.severity = 2;
    fields.src = QStringLiteral(" 10.1.0.0/16 ");
    fields.port = QStringLiteral("80");
    fields.detector = QStringLiteral("10.10.0.11");
    fields.ruleOrText = QStringLiteral("10002");
    fields.hidden = HiddenState::Hidden;
    const auto full = FilterFromFields(fields, now);
    ASSERT_TRUE(full.filter) << full.error.toStdString();
    EXPECT_EQ(full.filter->from, At("2026-03-01 00:00:00")); // whole seconds
    EXPECT_EQ(full.filter->to, At("2026-03-01 23:59:59"));
    EXPECT_EQ(full.filter->severities, 1u << 2);
    EXPECT_EQ(full.filter->src, (AddressRange{0x0A010000, 0x0A01FFFF}));
    EXPECT_EQ(full.filter->port, 80);
    EXPECT_EQ(full.filter->ruleId, 10002u);
    EXPECT_TRUE(full.filter->text.isEmpty());
    EXPECT_EQ(full.filter->hidden, HiddenState::Hidden);
    // The bar shows the filter it made.
    EXPECT_EQ(FilterFromFields(FieldsFromFilter(*full.filter), now).filter, full.filter);

    // Text that is not a number goes to the text filter and leaves ruleId unset.
    AlertFilterFields word;
    word.ruleOrText = QStringLiteral("cmd.exe");
    EXPECT_EQ(FilterFromFields(word, now).filter->text, QStringLiteral("cmd.exe"));
    EXPECT_FALSE(FilterFromFields(word, now).filter->ruleId);

    // Each entry spoils one field of an otherwise default bar, and the error must contain that
    // field's own label as the bar shows it.
    const std::pair<void (*)(AlertFilterFields&), const char*> bad[] = {
        {[](AlertFilterFields& f) { f.src = QStringLiteral("10.1.0.0/40"); }, "攻击来源"},
        {[](AlertFilterFields& f) { f.dst = QStringLiteral("10.1"); }, "攻击目标"},
        {[](AlertFilterFields& f) { f.port = QStringLiteral("70000"); }, "端口"},
        {[](AlertFilterFields& f) { f.detector = QStringLiteral("10.10.0.0/24"); }, "探测器"},
        {[](AlertFilterFields& f) {
             f.range = QuickRange::Custom;
             f.customFrom = At("2026-03-02 00:00:00");
             f.customTo = At("2026-03-01 00:00:00");
         },
         "开始时间晚于结束时间"},
    };
    for (const auto& [spoil, reason] : bad) {
        AlertFilterFields f;
        spoil(f);
        const auto outcome = FilterFromFields(f, now);
        EXPECT_FALSE(outcome.filter) << reason;
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(reason)))
            << outcome.error.toStdString();
    }
}

// Quick ranges set only a start and always leave the end open; for example, LastWeek counts seven
// days back from 2026-03-05 12:30 to 2026-02-26 12:30, and All sets no start.
TEST(FilterFieldsTest, QuickRangesCountBackFromNow) {
    const QDateTime now = At("2026-03-05 12:30:00");
    const std::tuple<QuickRange, std::optional<QDateTime>> cases[] = {
        {QuickRange::All, std::nullopt},
        {QuickRange::LastHour, At("2026-03-05 11:30:00")},
        {QuickRange::Today, At("2026-03-05 00:00:00")},
        {QuickRange::LastWeek, At("2026-02-26 12:30:00")},
    };
    for (const auto& [range, from] : cases) {
        const TimeRange r = QuickRangeAt(range, now);
        EXPECT_EQ(r.from, from) << int(range);
        EXPECT_FALSE(r.to) << int(range);
    }
}

// NarrowToHour keeps the later of the two starts and ends the range at the last second of the hour
// (08:59:59), while the other conditions are kept unchanged.
TEST(FilterFieldsTest, NarrowingKeepsTheFilterAndAddsOneCondition) {
    AlertFilter base;
    base.from = At("2026-03-01 08:20:00");
    base.severities = 1u << 3;
    base.src = AddressRange{0x0A010000, 0x0A01FFFF};
    base.text = QStringLiteral("iis");

    const AlertFilter hour = NarrowToHour(base, At("2026-03-01 08:00:00"));
    EXPECT_EQ(hour.from, At("2026-03-01 08:20:00")); // the later start holds
    EXPECT_EQ(hour.to, At("2026-03-01 08:59:59"));
    EXPECT_EQ(hour.severities, base.severities);

    EXPECT_EQ(NarrowToSource(base, QStringLiteral("10.1.2.3")).src,
              AddressRange::Single(0x0A010203));
    EXPECT_EQ(NarrowToDestination(base, QStringLiteral("192.168.1.10")).dst,
              AddressRange::Single(0xC0A8010A));
    // Narrowing to a rule also clears the text condition, because the two share one field in the
    // bar.
    const AlertFilter rule = NarrowToRule(base, 10001);
    EXPECT_EQ(rule.ruleId, 10001u);
    EXPECT_TRUE(rule.text.isEmpty());
    EXPECT_EQ(NarrowToDetector(base, QStringLiteral("10.10.0.12")).detector,
              QStringLiteral("10.10.0.12"));
}

// Fills in only the two keys the pager reads, leaving the rest of the row at its defaults.
AlertListRow Keyed(const char* date, qint64 id) {
    AlertListRow row;
    row.dateKey = QString::fromLatin1(date);
    row.id = id;
    return row;
}

// With a page size of 2, only Newest can be requested until a page has been accepted. The last
// argument to Accept tells whether more rows lie beyond the page in the direction of the move.
// Older pages from the last row shown, and Newer pages from the first.
TEST(KeysetPagerTest, MovesFromTheKeysOfThePageShown) {
    KeysetPager pager(2);
    EXPECT_FALSE(pager.Request(PageMove::Older));
    EXPECT_EQ(pager.Request(PageMove::Newest)->size, 2);

    EXPECT_TRUE(pager.Accept(PageMove::Newest, {Keyed("d9", 9), Keyed("d8", 8)}, true));
    EXPECT_FALSE(pager.CanNewer());
    EXPECT_TRUE(pager.CanOlder());
    EXPECT_EQ(pager.Request(PageMove::Older)->key, (PageKey{QStringLiteral("d8"), 8}));

    EXPECT_TRUE(pager.Accept(PageMove::Older, {Keyed("d7", 7), Keyed("d6", 6)}, false));
    EXPECT_TRUE(pager.CanNewer());
    EXPECT_FALSE(pager.CanOlder());
    EXPECT_EQ(pager.Request(PageMove::Newer)->key, (PageKey{QStringLiteral("d7"), 7}));

    // Nothing older after all (rows deleted meanwhile): the page stays.
    EXPECT_FALSE(pager.Accept(PageMove::Older, {}, false));
    EXPECT_EQ(pager.Request(PageMove::Newer)->key, (PageKey{QStringLiteral("d7"), 7}));

    // Oldest with more rows beyond means newer pages exist but no older ones.
    EXPECT_TRUE(pager.Accept(PageMove::Oldest, {Keyed("d2", 2), Keyed("d1", 1)}, true));
    EXPECT_TRUE(pager.CanNewer());
    EXPECT_FALSE(pager.CanOlder());
}

// The gap hours get a count of 0: from 22:00 to 01:00 the next day there are four hours, with
// counts 4, 0, 0 and 2.
TEST(ContiguousHoursTest, FillsTheHoursWithoutAlerts) {
    const QList<HourCount> sparse = {{At("2026-03-01 22:00:00"), 4},
                                     {At("2026-03-02 01:00:00"), 2}};
    const QList<HourCount> filled = ContiguousHours(sparse);
    ASSERT_EQ(filled.size(), 4);
    const qint64 counts[] = {4, 0, 0, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(filled.at(i).hour, At("2026-03-01 22:00:00").addSecs(3600 * i));
        EXPECT_EQ(filled.at(i).count, counts[i]);
    }
    // The second argument caps the span in hours; four hours exceeds 3, so the two entries are
    // returned as they came.
    EXPECT_EQ(ContiguousHours(sparse, 3).size(), 2); // too long a span stays sparse
}

// A cell is quoted when it holds a comma, a quote or a line break, with inner quotes doubled. A
// leading =, +, -, @ or tab gets an apostrophe first, so the HYPERLINK case is both prefixed and
// quoted; the same characters later in the cell are left alone.
TEST(CsvWriterTest, QuotesAndDefusesCells) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=1+1", "'=1+1"},
        {"+86 10", "'+86 10"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
        {"O'Brien", "O'Brien"},
        {"事件", "事件"},
    };
    for (const auto& [value, cell] : cases)
        EXPECT_EQ(CsvWriter::Cell(QString::fromUtf8(value)), QString::fromUtf8(cell)) << value;
}

// The BOM appears only once, before the first row; cells are joined by commas, each row ends with
// CRLF, and the event cell is quoted because it contains a comma.
TEST(CsvWriterTest, WritesUtf8WithBomAndCrLf) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter csv(buffer);
    ASSERT_TRUE(csv.WriteRow({QStringLiteral("logdate"), QStringLiteral("event")}));
    ASSERT_TRUE(csv.WriteRow({QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("扫描,探测")}));
    EXPECT_EQ(buffer.data(), QByteArray("\xEF\xBB\xBFlogdate,event\r\n"
                                        "2026-03-01 08:00:00,\"\xE6\x89\xAB\xE6\x8F\x8F,"
                                        "\xE6\x8E\xA2\xE6\xB5\x8B\"\r\n"));
}

} // namespace
} // namespace tallyglass
