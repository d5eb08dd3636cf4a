// The ARP query's logic: iproute2's JSON neighbour table as captured, the look-up helpers and
// the table's order.
#include "nbrlook/NeighbourTable.h"
#include "CompanionTestApp.h"
#include "QtTestSupport.h"
#include "nbrlook/NeighbourModel.h"
#include "nbrlook/NeighbourSource.h"

#include <QSortFilterProxyModel>
#include <gtest/gtest.h>

using namespace nbrlook;

namespace {

// `ip -j neigh show` on a Debian 12 host (iproute2 6.1).
const char* const kCaptured =
    R"([{"dst":"192.168.10.1","dev":"eth0","lladdr":"02:fc:00:00:00:05","router":null,)"
    R"("state":["REACHABLE"]},{"dst":"192.168.10.99","dev":"eth0","state":["FAILED"]},)"
    R"({"dst":"192.168.10.7","dev":"eth0","lladdr":"52:54:00:12:34:56","state":["STALE"]},)"
    R"({"dst":"fe80::1","dev":"eth0","lladdr":"02:fc:00:00:00:05","router":null,"state":["STALE"]},)"
    R"({"dst":"fd00::1","dev":"eth0","state":["INCOMPLETE"]},)"
    R"({"dst":"10.0.0.2","dev":"br0","lladdr":"aa:bb:cc:dd:ee:ff","state":["PERMANENT","NOARP"]}])";

// The expected entries follow the capture in order. The family is 4 or 6, the link-layer address
// is empty where the capture gives none, and the whole state list is kept. The last field is true
// only for the two entries that carry the router key.
TEST(NeighbourJson, CapturedTable) {
    const NeighbourParse parse = ParseNeighbourJson(kCaptured);
    EXPECT_TRUE(parse.error.isEmpty()) << parse.error.toStdString();
    const QList<Neighbour> expected = {
        {"192.168.10.1", 4, "02:fc:00:00:00:05", "eth0", {"REACHABLE"}, true},
        {"192.168.10.99", 4, "", "eth0", {"FAILED"}, false},
        {"192.168.10.7", 4, "52:54:00:12:34:56", "eth0", {"STALE"}, false},
        {"fe80::1", 6, "02:fc:00:00:00:05", "eth0", {"STALE"}, true},
        {"fd00::1", 6, "", "eth0", {"INCOMPLETE"}, false},
        {"10.0.0.2", 4, "aa:bb:cc:dd:ee:ff", "br0", {"PERMANENT", "NOARP"}, false},
    };
    EXPECT_EQ(parse.entries, expected);
    // The two entries that are not resolved, FAILED and INCOMPLETE, are also the only ones without
    // a link-layer address.
    const bool resolved[] = {true, false, true, true, false, true};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(IsResolved(parse.entries[i]), resolved[i]) << i;
}

TEST(NeighbourJson, OddAndBrokenInput) {
    struct Case {
        const char* json;
        int entries;
        bool error;
    };
    // An empty array is not an error, but an empty string, a bare object and truncated JSON are. A
    // state given as a string is still accepted. A bad item is reported without dropping the good
    // ones, as the case with one entry and an error shows. The destination 10.1 is refused.
    const Case cases[] = {
        {"[]", 0, false},
        {"", 0, true},
        {"{\"dst\":\"10.0.0.1\"}", 0, true},
        {"[{\"dst\":\"10.0.0.1\"", 0, true},
        {R"([{"dst":"10.0.0.1","state":"REACHABLE"}])", 1, false},
        {R"([{"dst":"not-an-address","dev":"eth0"},{"dst":"10.0.0.1"}])", 1, true},
        {R"([{"dev":"eth0"},17,null,"x",{"dst":5}])", 0, true},
        {R"([{"dst":"10.1"}])", 0, true},
    };
    for (const Case& c : cases) {
        const NeighbourParse parse = ParseNeighbourJson(c.json);
        EXPECT_EQ(parse.entries.size(), c.entries) << c.json;
        EXPECT_EQ(!parse.error.isEmpty(), c.error) << c.json;
    }
}

TEST(NeighbourLookup, TypedAddressesAndFinding) {
    const QList<Neighbour> entries = ParseNeighbourJson(kCaptured).entries;
    struct Case {
        const char* typed;
        int row; // -2: not an address
    };
    // Row -1 is a well-formed address missing from the table. Surrounding spaces, a zone suffix, a
    // zero group and upper-case hex still find their entry, so addresses are compared by value,
    // not by text.
    const Case cases[] = {
        {"192.168.10.7", 2},    {" 192.168.10.1 ", 0},
        {"fe80:0::1%eth0", 3},  {"FD00::1", 4},
        {"192.168.10.8", -1},   {"192.168.10", -2},
        {"10.1", -2},           {"host.local", -2},
        {"192.168.10.256", -2}, {"", -2},
    };
    for (const Case& c : cases) {
        const std::optional<QHostAddress> address = ParseTypedAddress(QString::fromLatin1(c.typed));
        if (c.row == -2) {
            EXPECT_FALSE(address.has_value()) << c.typed;
            continue;
        }
        ASSERT_TRUE(address.has_value()) << c.typed;
        EXPECT_EQ(FindNeighbour(entries, *address), c.row) << c.typed;
    }
    // One tab-separated line is written per entry, and an empty link-layer address leaves an empty
    // column rather than dropping it.
    EXPECT_EQ(RowsAsText(entries.mid(0, 2)),
              QStringLiteral("192.168.10.1\t02:fc:00:00:00:05\teth0\tREACHABLE\n"
                             "192.168.10.99\t\teth0\tFAILED\n"));
}

TEST(NeighbourLookup, TableSortsAddressesByValue) {
    NeighbourModel model;
    model.Reset(
        ParseNeighbourJson(
            R"([{"dst":"10.0.0.10"},{"dst":"fd00::1"},{"dst":"10.0.0.9"},{"dst":"9.0.0.1"}])")
            .entries);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&model);
    sorted.setSortRole(NeighbourModel::kSortRole);
    sorted.sort(NeighbourModel::Address);
    QStringList order;
    for (int r = 0; r < sorted.rowCount(); ++r)
        order << sorted.index(r, NeighbourModel::Address).data().toString();
    EXPECT_EQ(order, (QStringList{"9.0.0.1", "10.0.0.9", "10.0.0.10", "fd00::1"}));
}

// Runs only where the ip program is found. The handler stores the problem text, where empty means
// success, and a second Read while the first is pending must be refused.
TEST(NeighbourLookup, ReadsThisMachinesTable) {
    if (NeighbourSource::IpProgram().isEmpty())
        GTEST_SKIP() << "iproute2 is not installed";
    companions::test::EnsureGuiApp();
    NeighbourSource source;
    std::optional<QString> problem;
    QObject::connect(&source, &NeighbourSource::tableRead,
                     [&](const QList<Neighbour>&, const QString& p) { problem = p; });
    ASSERT_TRUE(source.Read());
    EXPECT_FALSE(source.Read()); // one read at a time
    ASSERT_TRUE(lk::test::WaitFor([&] { return problem.has_value(); }, 20000));
    EXPECT_TRUE(problem->isEmpty()) << problem->toStdString();
}

} // namespace
