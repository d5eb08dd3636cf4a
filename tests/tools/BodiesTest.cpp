/*
 * Checks the detector simulator's rule pool, alert and report bodies, and parameter texts against
 * the shapes the console expects. EventPool is built from a test template or a detector rule file;
 * AlertFactory turns its rules into alert bodies that Values splits back into fields, and Reports
 * builds status, traffic and stop bodies from the load and traffic models. The ParameterSet tests
 * check which new texts each detector form accepts and that a rejected text leaves the stored one
 * in place.
 */
#include "ToolsFixture.h"
#include "detector-sim/AlertFactory.h"
#include "detector-sim/ParameterSet.h"
#include "detector-sim/Reports.h"
#include "public/Base64.h"
#include "public/GbkText.h"

using namespace lk;
using namespace lk::tools;
using lk::test::Values;

namespace {
// Writes the shared test template into the directory and loads it; the failure reason is
// discarded, so callers see only an empty optional.
std::optional<EventPool> LoadTestTemplate(QTemporaryDir& dir) {
    QString why;
    return EventPool::FromTemplate(test::WriteTemplate(dir.path()), &why);
}
} // namespace

TEST(EventPoolTest, TakesActiveNamedRulesFromTheTemplate) {
    QTemporaryDir dir;
    const auto pool = LoadTestTemplate(dir);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->Version(), QStringLiteral("2.0.9"));
    EXPECT_EQ(pool->TemplateName(), QStringLiteral("默认模版"));
    // 10003 is inactive, 10005 has no name; 10004 carries the intranet bit.
    ASSERT_EQ(pool->Network().size(), 2);
    EXPECT_EQ(pool->Network()[0].id, 10001u);
    EXPECT_EQ(pool->Network()[1].groups, 3145797u);
    EXPECT_EQ(pool->Network()[1].msg, QByteArray("FTP SITE & <EXEC>"));
    ASSERT_EQ(pool->Intranet().size(), 1);
    // Messages are kept as GBK bytes, not decoded to QString.
    EXPECT_EQ(pool->Intranet()[0].msg, ToGbk(QStringLiteral("内网机器拨号上线")));
}

TEST(EventPoolTest, ReadsTheDetectorRuleFileForm) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/rule.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In this form the model name and each message are Base64 of GBK text; the pool decodes the
    // name to a QString but keeps the message as GBK bytes.
    f.write("<root>\n<rulever value=\"3.1.0\" />\n<lastupdate value=\"2026-2-1 8:00:00\" />\n"
            "<modelname value=\"" +
            Base64Encode(ToGbk(QStringLiteral("办公网"))) +
            "\" />\n"
            "<rule id=\"20001\" action=\"1\" active=\"1\" group=\"3\" text=\"t\" msg=\"" +
            Base64Encode(ToGbk(QStringLiteral("端口扫描"))) + "\"/>\n</root>");
    f.close();
    QString why;
    const auto pool = EventPool::FromDetectorRuleFile(path, &why);
    ASSERT_TRUE(pool) << why.toStdString();
    EXPECT_EQ(pool->Version(), QStringLiteral("3.1.0"));
    EXPECT_EQ(pool->TemplateName(), QStringLiteral("办公网"));
    ASSERT_EQ(pool->Network().size(), 1);
    EXPECT_EQ(pool->Network()[0].msg, ToGbk(QStringLiteral("端口扫描")));
    // A missing file gives an empty optional.
    EXPECT_FALSE(EventPool::FromDetectorRuleFile(dir.path() + QStringLiteral("/none.xml"), &why));
}

// Every body must survive the console's splitter with its line count and value limit.
TEST(ReportBodiesTest, AlertsFitTheConsolesShapes) {
    QTemporaryDir dir;
    const auto pool = LoadTestTemplate(dir);
    ASSERT_TRUE(pool);
    // A fixed seed keeps the sampled action bits, and so the shown and beep counts, the same on
    // every run.
    Rng rng(42);
    const AlertFactory factory(test::Ip("10.10.0.7"));
    int shown = 0, beeps = 0;
    constexpr int kSamples = 400;
    for (int i = 0; i < kSamples; ++i) {
        // Alternates between the two network rules so both are sampled.
        const RuleEvent& e = pool->Network()[i % 2];
        const QByteArray body = factory.Network(e, rng, 1000 + quint32(i));
        // Values splits the body into the shape's line count with each value held to its limit;
        // fields 8, 9 and 11 carry the rule's groups, its id and the sequence number passed in, 13
        // is the byte length of the Base64 payload in 14, and 15 is the raw message.
        const auto v = Values(body, Body::Alert.lines, size_t(Body::Alert.limit));
        const quint32 actions = ValueSplitter::ToNumber(v[0]);
        shown += (actions & AlertFactory::kShowOnConsole) ? 1 : 0;
        beeps += (actions & AlertFactory::kBeep) ? 1 : 0;
        EXPECT_EQ(ValueSplitter::ToNumber(v[8]), e.groups);
        EXPECT_EQ(ValueSplitter::ToNumber(v[9]), e.id);
        EXPECT_GE(ValueSplitter::ToNumber(v[10]), 1u);
        EXPECT_EQ(ValueSplitter::ToNumber(v[11]), 1000u + quint32(i));
        EXPECT_EQ(Base64Decode(QByteArray::fromStdString(v[14])).size(),
                  qsizetype(ValueSplitter::ToNumber(v[13])));
        EXPECT_EQ(QByteArray::fromStdString(v[15]), e.msg);
        EXPECT_EQ(QByteArray::fromStdString(v[6]).size(), 17); // aa:bb:cc:dd:ee:ff
    }
    // Of the 400 samples more than 360 but not all must be shown, and between 1 and 39 must beep.
    EXPECT_GT(shown, kSamples * 9 / 10);
    EXPECT_LT(shown, kSamples);
    EXPECT_GT(beeps, 0);
    EXPECT_LT(beeps, kSamples / 10);

    const RuleEvent& lan = pool->Intranet()[0];
    const QByteArray body = factory.Intranet(lan, rng, 77);
    const auto v = Values(body, Body::IntranetAlert.lines, size_t(Body::IntranetAlert.limit));
    EXPECT_EQ(ValueSplitter::ToNumber(v[0]), lan.id);
    // The intranet body puts the rule id first and keeps the intranet bit in its groups field;
    // field 3 holds at most 15 characters and field 4 exactly 12.
    EXPECT_TRUE(ValueSplitter::ToNumber(v[1]) & EventPool::kIntranetBit);
    EXPECT_EQ(ValueSplitter::ToNumber(v[2]), 77u);
    EXPECT_LE(v[3].size(), 15u);
    EXPECT_EQ(v[4].size(), 12u);
    EXPECT_EQ(QByteArray::fromStdString(v[7]), lan.msg);
}

TEST(ReportBodiesTest, ReportsFitTheConsolesShapes) {
    Rng rng(1);
    LoadModel load(rng);
    TrafficModel traffic;
    for (int i = 0; i < 50; ++i) {
        // Each of fifty rounds takes the next load and traffic samples; the first two status
        // values must stay at or below 100.
        const auto s = Values(Reports::Status(load.Next(rng, quint32(i))), Body::Status.lines,
                              size_t(Body::Status.limit));
        EXPECT_LE(ValueSplitter::ToNumber(s[0]), 100u);
        EXPECT_LE(ValueSplitter::ToNumber(s[1]), 100u);
        const QByteArray t = Reports::Traffic(traffic.Next(rng, 5), "eth0");
        EXPECT_GE(t.size(), Body::kTrafficMinBytes);
        // Every line of the traffic body ends with CRLF, so the count of CRLF equals the shape's
        // line count.
        EXPECT_EQ(t.count("\r\n"), Body::Traffic.lines);
        const auto tv = Values(t, Body::Traffic.lines, size_t(Body::Traffic.limit));
        EXPECT_GE(ValueSplitter::ToNumber(tv[0]), ValueSplitter::ToNumber(tv[1])); // all >= tcp
    }
    // Addresses are written as unsigned decimal: 0xC0A80001 is 3232235521.
    const auto stop = Values(Reports::StopNotice(0xC0A80001, 16, 3), Body::Disconnected.lines,
                             size_t(Body::Disconnected.limit));
    EXPECT_EQ(stop[0], "3232235521");
    EXPECT_EQ(stop[1], "16");
}

TEST(ParameterSetTest, ChecksNewTextsOfBothForms) {
    // The cases show that the first config takes the CLASS form and the second the root form, each
    // rejecting the other's.
    const DetectorConfig network{test::Ip("10.10.0.1"), 1, 6, {}};
    const DetectorConfig intranet{test::Ip("10.10.0.2"), 16, 3, {}};
    // Root tags match without regard to case and a trailing space in a value is accepted;
    // out-of-range numbers, malformed addresses, unknown elements, unclosed elements and missing
    // attributes are rejected, as is a checktime given as clock times instead of five numbers.
    struct Case {
        const DetectorConfig& config;
        const char* text;
        bool accepted;
    } cases[] = {
        {network, "<CLASS>\n<filtertime name=\"eA==\" value=\"300 \"/>\n</CLASS>", true},
        {network, "<class>\n<MASTERIP name=\"eA==\" value=\"10.1.2.9\"/>\n</class>", true},
        {network, "<CLASS>\n<filtertime name=\"eA==\" value=\"70000\"/>\n</CLASS>", false},
        {network, "<CLASS>\n<masterip name=\"eA==\" value=\"10.1.2\"/>\n</CLASS>", false},
        {network, "<CLASS>\n<evil name=\"eA==\" value=\"1\"/>\n</CLASS>", false},
        {network, "<CLASS>\n<filtertime value=\"1\">\n</CLASS>", false},
        {network, "<root>\n<gateway value=\"10.0.0.1\"/>\n</root>", false},
        {intranet,
         "<root>\n<watchednet a=\"10.1.0.0\" b=\"255.255.0.0\" />\n<checktime start=\"-1 -1 -1 22 "
         "30\" end=\"-1 -1 -1 7 20\"/>\n<ip2mac value=\"1\"/>\n</root>",
         true},
        {intranet, "<root>\n<checkinterval value=\"2\"/>\n</root>", false},
        {intranet, "<root>\n<checktime start=\"22:30\" end=\"7:20\"/>\n</root>", false},
        {intranet, "<root>\n<watchednet net=\"10.1.0.0\" />\n</root>", false},
        {intranet, "<CLASS>\n</CLASS>", false},
    };
    // kMaxTextBytes of padding inside the tags puts the whole text over the limit.
    const QByteArray tooLong =
        "<CLASS>\n" + QByteArray(ParameterSet::kMaxTextBytes, ' ') + "</CLASS>";
    for (const Case& c : cases) {
        ParameterSet set(c.config, test::kConsoleAddress);
        const QByteArray before = set.Text();
        QString why;
        EXPECT_EQ(set.Apply(c.text, &why), c.accepted) << c.text << ": " << why.toStdString();
        // An accepted text is stored verbatim; a rejected one leaves the previous text in place.
        EXPECT_EQ(set.Text(), c.accepted ? QByteArray(c.text) : before) << c.text;
    }
    ParameterSet set(network, 0);
    QString why;
    EXPECT_FALSE(set.Apply(tooLong, &why)); // its reply would not reach the console
}

TEST(ParameterSetTest, DefaultTextsAreAcceptedBackAndNameTheMainConsole) {
    for (const DetectorConfig& config : {DetectorConfig{test::Ip("10.10.0.1"), 1, 7, {}},
                                         DetectorConfig{test::Ip("10.10.0.2"), 16, 3, {}}}) {
        ParameterSet set(config, 0);
        // Setting the default master makes MasterConsole report it, and the default text of either
        // form must pass Apply unchanged.
        set.SetDefaultMaster(test::kConsoleAddress);
        EXPECT_EQ(set.MasterConsole().value_or(0), test::kConsoleAddress);
        QString why;
        EXPECT_TRUE(set.Apply(set.Text(), &why)) << why.toStdString();
    }
    ParameterSet bsd(DetectorConfig{test::Ip("10.10.0.1"), 1, 7, {}}, 0);
    EXPECT_FALSE(bsd.Text().contains("<bindip")); // hardware detectors have none
}
