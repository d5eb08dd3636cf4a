// The intranet detector's parameter text, its network lists and its scan windows.
#include "detectors/params/IntranetParameters.h"

#include <gtest/gtest.h>

using namespace lk;

namespace {

// Covers the intranet detector's parameter text (load, fixed-order write, stable reload, partial
// result after a syntax error), the checks made when a network is added or edited, whether one
// network lies inside another, and the scan-window time helpers. Load wraps
// LoadIntranetParameters, optionally hands back its success flag and always returns whatever was
// read; Nets builds a network list from address and mask pairs.
IntranetParameters Load(const char* text, bool* ok = nullptr) {
    IntranetParameters p;
    const bool loaded = LoadIntranetParameters(QByteArrayView(text), p);
    if (ok)
        *ok = loaded;
    return p;
}

// Each pair becomes one network, address first and mask second, in the order given.
std::vector<IntranetNetwork> Nets(std::initializer_list<std::pair<const char*, const char*>> l) {
    std::vector<IntranetNetwork> out;
    for (const auto& [net, mask] : l)
        out.push_back({QString::fromLatin1(net), QString::fromLatin1(mask)});
    return out;
}

} // namespace

TEST(IntranetText, WritesEachCaseByteForByte) {
    struct Case {
        const char* name;
        const char* reply;
        const char* written;
    };
    const Case cases[] = {
        {"empty reply: the defaults", "<root></root>",
         "<root>\n<gateway value=\"0.0.0.0\"/>\n<checkinterval value=\"30\"/>\n"
         "<dialup value=\"0\"/>\n<dialdown value=\"0\"/>\n<dialhung value=\"0\"/>\n"
         "<hostactive value=\"0\"/>\n<hostclose value=\"0\"/>\n<macfind value=\"0\"/>\n"
         "<ip2mac value=\"0\"/>\n</root>"},
        {"attributes by position, names in any case, items in fixed order",
         "<ROOT><IP2MAC v=\"1\"/><WatchedNet a=\"10.1.0.0\" b=\"255.255.0.0\"/>"
         "<insidenet mask=\"255.0.0.0\" net=\"10.0.0.0\"/>"
         "<insidenet net=\"172.16.0.0\" mask=\"255.240.0.0\"/>"
         "<gateway x=\"10.1.0.1\"/><checkinterval value=\"600\"/>"
         "<checktime start=\"-1 -1 -1 22 30\" end=\"-1 -1 -1 7 20\"/>"
         "<checktime e=\"-1 -1 -1 8 05\" s=\"-1 -1 -1 9 00\"/>"
         "<dialup value=\"7\"/><macfind value=\"0\"/><hostclose value=\"abc\"/></ROOT>",
         "<root>\n<watchednet net=\"10.1.0.0\" mask=\"255.255.0.0\" />\n"
         "<insidenet net=\"255.0.0.0\" mask=\"10.0.0.0\" />\n"
         "<insidenet net=\"172.16.0.0\" mask=\"255.240.0.0\" />\n"
         "<gateway value=\"10.1.0.1\"/>\n<checkinterval value=\"600\"/>\n"
         "<checktime start=\"-1 -1 -1 22 30\" end=\"-1 -1 -1 7 20\"/>\n"
         "<checktime start=\"-1 -1 -1 8 05\" end=\"-1 -1 -1 9 00\"/>\n"
         "<dialup value=\"1\"/>\n<dialdown value=\"0\"/>\n<dialhung value=\"0\"/>\n"
         "<hostactive value=\"0\"/>\n<hostclose value=\"0\"/>\n<macfind value=\"0\"/>\n"
         "<ip2mac value=\"1\"/>\n</root>"},
        {"a time without five fields is no window; quotes in values stay well-formed",
         "<root><checktime start=\"8 00\" end=\"-1 -1 -1 9 00\"/>"
         "<gateway value=\"a&quot;b&lt;\"/></root>",
         "<root>\n<gateway value=\"a&quot;b&lt;\"/>\n<checkinterval value=\"30\"/>\n"
         "<dialup value=\"0\"/>\n<dialdown value=\"0\"/>\n<dialhung value=\"0\"/>\n"
         "<hostactive value=\"0\"/>\n<hostclose value=\"0\"/>\n<macfind value=\"0\"/>\n"
         "<ip2mac value=\"0\"/>\n</root>"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const IntranetParameters p = Load(c.reply, &ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(WriteIntranetParameters(p), QByteArray(c.written)) << c.name;
        // What is written reads back to the same parameters.
        IntranetParameters again;
        // Reloading the written text must give parameters that write out identically.
        ASSERT_TRUE(LoadIntranetParameters(WriteIntranetParameters(p), again)) << c.name;
        EXPECT_EQ(WriteIntranetParameters(again), WriteIntranetParameters(p)) << c.name;
    }
}

// The unquoted gateway value makes the load fail, yet the watched network read before it is kept
// and the gateway stays at its default.
TEST(IntranetText, SyntaxErrorKeepsWhatWasRead) {
    bool ok = true;
    const IntranetParameters p =
        Load("<root><watchednet net=\"10.0.0.0\" mask=\"255.0.0.0\"/><gateway value=1/>", &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(p.watched.size(), 1u);
    EXPECT_EQ(p.watched[0].net, QStringLiteral("10.0.0.0"));
    EXPECT_EQ(p.gateway, QStringLiteral("0.0.0.0"));
}

// A list may hold at most 65536 addresses in total: a /16 already holds 65536, so adding one /32
// makes 65537 and is too large, unless the /16 is the row being edited and so not counted. A
// duplicate needs both address and mask equal and is reported before the size; a mask with a hole
// is rejected, and an all-zero mask counts 2^32 addresses.
TEST(IntranetNetworks, InputChecksInOrder) {
    struct Case {
        const char* name;
        std::vector<IntranetNetwork> list;
        int editedRow;
        const char* net;
        const char* mask;
        NetworkCheck expected;
    };
    const auto big = Nets({{"10.0.0.0", "255.255.0.0"}});
    const Case cases[] = {
        {"65536 addresses fit an empty list", {}, -1, "10.0.0.0", "255.255.0.0", NetworkCheck::Ok},
        {"one more address is too many", big, -1, "10.1.0.0", "255.255.255.255",
         NetworkCheck::TooLarge},
        {"editing the only row does not count it", big, 0, "10.1.0.0", "255.255.255.255",
         NetworkCheck::Ok},
        {"a hole in the mask", {}, -1, "10.0.0.0", "255.255.0.255", NetworkCheck::BadMask},
        {"all-zero mask counts 2^32", {}, -1, "0.0.0.0", "0.0.0.0", NetworkCheck::TooLarge},
        {"all-ones mask is contiguous", {}, -1, "10.0.0.1", "255.255.255.255", NetworkCheck::Ok},
        {"same address and mask", Nets({{"10.0.0.0", "255.255.255.0"}}), -1, "10.0.0.0",
         "255.255.255.0", NetworkCheck::Duplicate},
        {"duplicate wins over size", big, -1, "10.0.0.0", "255.255.0.0", NetworkCheck::Duplicate},
        {"the edited row is no duplicate of itself", Nets({{"10.0.0.0", "255.255.255.0"}}), 0,
         "10.0.0.0", "255.255.255.0", NetworkCheck::Ok},
        {"another mask is no duplicate", Nets({{"10.0.0.0", "255.255.255.0"}}), -1, "10.0.0.0",
         "255.255.255.128", NetworkCheck::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNetwork(c.list, c.editedRow,
                               {QString::fromLatin1(c.net), QString::fromLatin1(c.mask)}),
                  c.expected)
            << c.name;
}

TEST(IntranetNetworks, Containment) {
    struct Case {
        IntranetNetwork range;
        IntranetNetwork net;
        bool contained;
    };
    auto n = [](const char* a, const char* m) {
        return IntranetNetwork{QString::fromLatin1(a), QString::fromLatin1(m)};
    };
    const Case cases[] = {
        {n("192.168.0.0", "255.255.0.0"), n("192.168.1.0", "255.255.255.0"), true},
        {n("192.168.1.0", "255.255.255.128"), n("192.168.1.0", "255.255.255.0"), false},
        {n("192.168.1.0", "255.255.255.0"), n("192.168.1.0", "255.255.255.0"), true},
        {n("192.168.2.0", "255.255.255.0"), n("192.168.1.0", "255.255.255.0"), false},
        {n("10.0.0.0", "0.0.0.0"), n("0.0.0.0", "0.0.0.0"), false},
        {n("0.0.0.0", "0.0.0.0"), n("10.0.0.0", "255.0.0.0"), false},
        {n("0.0.0.0", "0.0.0.0"), n("0.0.0.0", "0.0.0.0"), true},
        {n("10.0.0.0", "255.0.0.0"), n("10.1.0.0", "255.255.0.255"), false},
        {n("10.0.0.0", "255.0.255.0"), n("10.1.0.0", "255.255.255.0"), false},
        {n("10.0.0.0", "255.0.0.0"), n("10.1.0", "255.255.0.0"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkContains(c.range, c.net), c.contained)
            << c.net.net.toStdString() << "/" << c.net.mask.toStdString() << " in "
            << c.range.net.toStdString() << "/" << c.range.mask.toStdString();

    const auto watched = Nets({{"192.168.1.0", "255.255.255.0"}, {"10.2.0.0", "255.255.0.0"}});
    EXPECT_EQ(FirstUncontained(watched, Nets({{"192.168.0.0", "255.255.0.0"}})),
              std::optional<qsizetype>(1));
    EXPECT_EQ(FirstUncontained(watched,
                               Nets({{"192.168.0.0", "255.255.0.0"}, {"10.0.0.0", "255.0.0.0"}})),
              std::nullopt);
    // The warning is asked for when the watched list is empty and not when it already holds
    // networks.
    EXPECT_TRUE(WarnBeforeFirstNetwork({}));
    EXPECT_FALSE(WarnBeforeFirstNetwork(watched));
}

TEST(IntranetScanWindows, TextsAndChecks) {
    // Minutes are padded to two digits and hours are not, so 7 and 5 give "7:05".
    EXPECT_EQ(ScanTimeText(22, 30), QStringLiteral("22:30"));
    EXPECT_EQ(ScanTimeText(7, 5), QStringLiteral("7:05"));
    EXPECT_EQ(ScanTimeText(0, 0), QStringLiteral("0:00"));
    EXPECT_EQ(ScanTimeText(8, 10), QStringLiteral("8:10"));

    struct Case {
        const char* start;
        const char* end;
        ScanWindowCheck expected;
    };
    // The start is checked before the end: a start without a colon or with a non-digit minute is a
    // bad start, an end without hours or minutes a bad end, and equal times are refused while an
    // end earlier than the start passes.
    const Case cases[] = {
        {"22:30", "7:20", ScanWindowCheck::Ok}, // over midnight is allowed
        {"8:00", "8:00", ScanWindowCheck::SameTimes}, {"8", "9:00", ScanWindowCheck::BadStart},
        {"8:x0", "9:00", ScanWindowCheck::BadStart},  {"8:00", ":00", ScanWindowCheck::BadEnd},
        {"8:00", "9:", ScanWindowCheck::BadEnd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckScanWindow(QString::fromLatin1(c.start), QString::fromLatin1(c.end)),
                  c.expected)
            << c.start << "-" << c.end;

    // ScanTimeValue writes three -1 fields before hour and minute; ShownScanTime reverses it only
    // for exactly five fields separated by single spaces, so four fields or a doubled space give
    // nullopt.
    EXPECT_EQ(ScanTimeValue(QStringLiteral("22:05")), QByteArray("-1 -1 -1 22 05"));
    EXPECT_EQ(ShownScanTime(QStringLiteral("-1 -1 -1 7 20")), QStringLiteral("7:20"));
    EXPECT_EQ(ShownScanTime(QStringLiteral("-1 -1 7 20")), std::nullopt);
    EXPECT_EQ(ShownScanTime(QStringLiteral("-1  -1 -1 7 20")), std::nullopt);
}

// A window is held as the shown "H:MM" texts and written as the five-field values, including one
// whose end is earlier than its start.
TEST(IntranetScanWindows, OverMidnightIsWritten) {
    IntranetParameters p;
    p.windows.push_back({ScanTimeText(22, 30), ScanTimeText(7, 20)});
    EXPECT_TRUE(WriteIntranetParameters(p).contains(
        "<checktime start=\"-1 -1 -1 22 30\" end=\"-1 -1 -1 7 20\"/>\n"));
}
