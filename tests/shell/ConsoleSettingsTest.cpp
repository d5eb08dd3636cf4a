/*
 * Checks the console settings file through ConsoleConf's Render, Read and Write. Rendered bytes
 * are compared with hand-built UTF-16LE text, and reads are fed from files written in the same
 * encoding. Render turns a ConsoleSettings value and a detector list into the file bytes. Read
 * fills a ConsoleSettings in place and hands each agentitem line and the alertgroupstate value to
 * the two callbacks it is given. The round-trip test shows that what Write leaves on disk reads
 * back into settings that render to the same bytes.
 */
#include "shell/ConsoleSettings.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lk;

namespace {
QByteArray Utf16(const QString& text) {
    // The WriteBom flag puts the FF FE byte-order mark first, which is also what
    // DefaultsRenderByteForByte expects at the start of Render's output. That lets expected text
    // and real output be compared byte for byte.
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return enc.encode(text);
}

QString WriteConf(const QTemporaryDir& dir, const QString& body) {
    const QString path = dir.filePath("console.conf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The body is wrapped in the same declaration and root element that Render emits, with CRLF
    // line ends, so a test supplies only the element lines.
    f.write(Utf16("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n" + body + "</root>"));
    return path;
}
} // namespace

TEST(ConsoleConf, DefaultsRenderByteForByte) {
    const QString expected = QStringLiteral(
        "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
        "<customwinfirstrun value=\"1\" />\r\n<customgroup value=\"0\" />\r\n"
        "<customruleid value=\"0\" />\r\n<customsip value=\"\" />\r\n<customdip value=\"\" />\r\n"
        "<customagent value=\"\" />\r\n<issaveagentitem value=\"0\" />\r\n"
        "<bisquerywinshowonexit value=\"1\" />\r\n<enabledaddrbook value=\"1\" />\r\n"
        "<bistipsruleexpire value=\"1\" />\r\n<agentclocksync value=\"0\" />\r\n"
        "<bistipscustomalertinfo value=\"1\" />\r\n<bistipslanalertinfo value=\"1\" />\r\n"
        "<bistipsloginwinshow value=\"1\" />\r\n<alertgroupstate value=\"0\" />\r\n"
        "<alertmsggroupcount value=\"15\" />\r\n<alertmsgcount value=\"100\" />\r\n</root>");
    // One detector is passed, but issaveagentitem defaults to false, so no agentitem line is
    // expected. The expected text therefore pins every default value and the order of the
    // elements.
    const QByteArray bytes = ConsoleConf::Render(ConsoleSettings{}, {{"10.0.0.1", 1, 7}});
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(bytes, Utf16(expected));
}

TEST(ConsoleConf, DetectorLinesOnlyWhenSaving) {
    ConsoleSettings s;
    const QList<SavedDetector> detectors = {{"10.0.0.1", 1, 7}, {"10.0.0.2", 16, 3}};
    // Rendering without the flag must leave out every detector, however many are passed.
    const QByteArray without = ConsoleConf::Render(s, detectors);
    EXPECT_FALSE(QStringDecoder(QStringDecoder::Utf16LE)(without).operator QString().contains(
        "<agentitem "));
    // Only the flag changes between the two renders. The detector lines then follow alertmsgcount
    // in the order given, each carrying address, type and platform as attributes.
    s.issaveagentitem = true;
    const QString with = QStringDecoder(QStringDecoder::Utf16LE)(ConsoleConf::Render(s, detectors));
    EXPECT_TRUE(with.endsWith(
        "<alertmsgcount value=\"100\" />\r\n"
        "<agentitem agentitemip=\"10.0.0.1\" agentitemtype=\"1\" agentitemos=\"7\" />\r\n"
        "<agentitem agentitemip=\"10.0.0.2\" agentitemtype=\"16\" agentitemos=\"3\" "
        "/>\r\n</root>"));
}

TEST(ConsoleConf, ReadRulesAndRoundTrip) {
    QTemporaryDir dir;
    // Each line tries one reading rule: element and attribute names in any case, a value below the
    // minimum or out of range, value not being the first attribute, a text longer than its field,
    // an unknown element, and an agentitem with its attributes in another order.
    const QString path = WriteConf(
        dir,
        "<AlertMsgCount VALUE=\"2\" />\r\n<alertmsggroupcount value=\"40\" />\r\n"
        "<EnabledAddrBook value=\"7\" />\r\n<agentclocksync other=\"1\" value=\"1\" />\r\n"
        "<CustomSip value=\"192.168.100.200/24-extra\" />\r\n<alertgroupstate value=\"4\" />\r\n"
        "<customwinfirstrun value=\"5\" />\r\n<unknown value=\"9\" />\r\n"
        "<agentitem agentitemos=\"7\" AgentItemIp=\"10.1.1.1\" agentitemtype=\"1\" />\r\n");
    ConsoleSettings s;
    std::vector<SavedDetector> detectors;
    std::vector<int> groupings;
    ASSERT_TRUE(ConsoleConf::Read(path, s,
                                  {[&](const SavedDetector& d) { detectors.push_back(d); },
                                   [&](int g) { groupings.push_back(g); }}));
    EXPECT_EQ(s.alertmsgcount, 5); // below the minimum
    EXPECT_EQ(s.alertmsggroupcount, 40);
    EXPECT_EQ(s.enabledaddrbook, 1);               // out of range keeps the default
    EXPECT_FALSE(s.agentclocksync);                // "value" is not the first attribute
    EXPECT_EQ(s.customsip, "192.168.100.200/24-"); // at most 19 bytes
    EXPECT_EQ(s.alertgroupstate, 4);
    // The grouping callback is called once, with the alertgroupstate value that was read.
    EXPECT_EQ(groupings, std::vector<int>{4});
    // A customwinfirstrun value of 5, not only 1, reads as true.
    EXPECT_TRUE(s.customwinfirstrun);
    ASSERT_EQ(detectors.size(), 1u);
    EXPECT_EQ(detectors[0].address, "10.1.1.1");
    EXPECT_EQ(detectors[0].objectType, 1);
    EXPECT_EQ(detectors[0].platform, 7);

    // What is written reads back to the same settings, quotes in typed texts included.
    s.customagent = "a\"b&c";
    // Unlike the 7 read above, 2 is in range, so it must survive the round trip. Setting
    // issaveagentitem makes Write emit the detector line.
    s.enabledaddrbook = 2;
    s.issaveagentitem = true;
    ASSERT_TRUE(ConsoleConf::Write(path, s, {{"10.9.9.9", 16, 3}}));
    ConsoleSettings back;
    std::vector<SavedDetector> again;
    ASSERT_TRUE(
        ConsoleConf::Read(path, back, {[&](const SavedDetector& d) { again.push_back(d); }, {}}));
    // Comparing rendered bytes rather than single fields checks every setting at once. That
    // includes the quote and ampersand in customagent, which XML requires to be escaped inside an
    // attribute.
    EXPECT_EQ(ConsoleConf::Render(back, {{"10.9.9.9", 16, 3}}),
              ConsoleConf::Render(s, {{"10.9.9.9", 16, 3}}));
    EXPECT_EQ(back.customagent, "a\"b&c");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].objectType, 16);
}

TEST(ConsoleConf, MissingFileKeepsDefaults) {
    ConsoleSettings s;
    // A path that cannot be opened makes Read return false and leaves s as it was, shown by s
    // rendering exactly like a fresh ConsoleSettings.
    EXPECT_FALSE(ConsoleConf::Read("/nonexistent/console.conf", s));
    EXPECT_EQ(ConsoleConf::Render(s, {}), ConsoleConf::Render(ConsoleSettings{}, {}));
}
