/*
 * Tests the rule file formats. SaveTemplateFile and TemplateFile::WriteTemplateFile write the
 * UTF-16, CR LF template; DetectorRuleFileBytes and its file writers produce GBK bytes with LF
 * line ends and Base64 msg texts. LoadRuleMap and the TemplateFile readers read templates back.
 * Writers are checked byte for byte, and the readers are checked where they differ: empty msg,
 * header attributes, the byte limit, and how much survives a parse error.
 */
#include "RuleTestSupport.h"
#include "public/Base64.h"
#include "public/GbkText.h"
#include "rules/files/DetectorRuleFile.h"
#include "rules/files/RuleMapFile.h"
#include "rules/files/TemplateFile.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace lk;
using lk::test::ReadAll;
using lk::test::TemplateWithRules;
using lk::test::Utf16File;

namespace {

// A fixed time makes the written lastupdate predictable; the expected text shows month, day and
// hour without padding and minutes and seconds as two digits.
const QDateTime kNow(QDate(2026, 12, 3), QTime(8, 5, 9));

class RuleFiles : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        return lk::test::Put(dir.filePath(name), bytes);
    }
    QTemporaryDir dir;
};

RuleMap TwoRules() {
    RuleMap map;
    // Fields in order are id, group, action, text, msg, active; the map is sorted by id, so 10000
    // is written first although it is added second.
    map[20001] = {20001, 0x00300043, 0x20001, "dGV4dA==", ToGbk("扫描 <a> & \"b\""), true};
    map[10000] = {10000, 0x80000000u, 0x3, "", "SYN", false};
    return map;
}

// --- writers, byte for byte ---

TEST_F(RuleFiles, SaveTemplateFileWritesTheEditorFormByteForByte) {
    // The empty modelname and empty text are written as one blank each, the group 0x80000000 as a
    // signed value, and msg with its characters escaped; rule lines end in "/>" with no blank
    // before the slash.
    const RuleHeaderTexts header{"3.2.1", "2026-1-2 3:04:05", ""};
    const QString path = dir.filePath("t.template");
    SaveTemplateFile(path, header, TwoRules());
    const QString expected =
        "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
        "<rulever value=\"3.2.1\" />\r\n"
        "<lastupdate value=\"2026-1-2 3:04:05\" />\r\n"
        "<modelname value=\" \" />\r\n"
        "<rule id=\"10000\" action=\"3\" active=\"0\" group=\"-2147483648\" text=\" \" "
        "msg=\"SYN\"/>\r\n"
        "<rule id=\"20001\" action=\"131073\" active=\"1\" group=\"3145795\" text=\"dGV4dA==\" "
        "msg=\"扫描 &lt;a&gt; &amp; &quot;b&quot;\"/>\r\n"
        "</root>";
    EXPECT_EQ(ReadAll(path), Utf16File(expected));
}

TEST_F(RuleFiles, WriteTemplateFileWritesTheBlankBeforeTheSlashAndKeepsEmptyValues) {
    RuleFileHeader header{"3.2.1", "", "网络"};
    RuleCommentMap map;
    // RuleComment fields in order are id, action, group, active, text, msg; this writer keeps
    // empty values empty and puts a blank before "/>".
    map[10001] = {10001, 5, -7, 1, "", "a\"b"};
    const QString path = dir.filePath("w.template");
    ASSERT_TRUE(TemplateFile().WriteTemplateFile(header, map, path));
    const QString expected = "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                             "<rulever value=\"3.2.1\" />\r\n"
                             "<lastupdate value=\"\" />\r\n"
                             "<modelname value=\"网络\" />\r\n"
                             "<rule id=\"10001\" action=\"5\" active=\"1\" group=\"-7\" text=\"\" "
                             "msg=\"a&quot;b\" />\r\n"
                             "</root>";
    EXPECT_EQ(ReadAll(path), Utf16File(expected));
}

TEST_F(RuleFiles, DetectorRuleFileIsGbkWithLfAndBase64Texts) {
    RuleMap map = TwoRules();
    // The header's lastupdate argument is empty, so the line uses the given time. text is written
    // as stored, msg and modelname go out as Base64 of their GBK bytes, and Blank decides how
    // empty values are written.
    const QByteArray bytes = DetectorRuleFileBytes("3.2.1", "", map, {EmptyRuleTexts::Blank, kNow});
    const QByteArray expected =
        "<root>\n<rulever value=\"3.2.1\" />\n<lastupdate value=\"2026-12-3 8:05:09\" />\n"
        "<modelname value=\"IA==\" />\n"
        "<rule id=\"10000\" action=\"3\" active=\"0\" group=\"-2147483648\" text=\" \" "
        "msg=\"U1lO\"/>\n"
        "<rule id=\"20001\" action=\"131073\" active=\"1\" group=\"3145795\" text=\"dGV4dA==\" "
        "msg=\"" +
        Base64Encode(ToGbk("扫描 <a> & \"b\"")) + "\"/>\n</root>";
    EXPECT_EQ(bytes, expected);

    const QString path = dir.filePath("rule.new");
    // The file writer must write exactly the bytes DetectorRuleFileBytes returns.
    WriteDetectorRuleFile(path, "3.2.1", "", map, {EmptyRuleTexts::Blank, kNow});
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(RuleFiles, DetectorRuleFileFromTemplateWritesEmptyTextsEmpty) {
    const QString tpl =
        Write("a.template", TemplateWithRules("<rule id=\"10002\" action=\"1\" active=\"1\" "
                                              "group=\"2\" text=\"\" msg=\"\" />\r\n",
                                              "3.9", "网络"));
    const QString out = dir.filePath("rule.temp");
    // Copying from a template keeps empty text and msg empty instead of blank, and turns the
    // modelname into GBK and then Base64.
    WriteDetectorRuleFileFromTemplate(tpl, out, kNow);
    EXPECT_EQ(ReadAll(out), "<root>\n<rulever value=\"3.9\" />\n"
                            "<lastupdate value=\"2026-12-3 8:05:09\" />\n"
                            "<modelname value=\"" +
                                Base64Encode(ToGbk("网络")) +
                                "\" />\n"
                                "<rule id=\"10002\" action=\"1\" active=\"1\" group=\"2\" "
                                "text=\"\" msg=\"\"/>\n</root>");
}

TEST_F(RuleFiles, WritersThatCannotCreateTheFileRaiseOpenFileError) {
    const QString bad = dir.filePath("missing/folder/x");
    const RuleMap map = TwoRules();
    // The third writer's source template doesn't exist either, and it must still raise the same
    // open-file text.
    const std::function<void()> writers[] = {
        [&] { SaveTemplateFile(bad, {}, map); },
        [&] { WriteDetectorRuleFile(bad, "1", "m", map); },
        [&] { WriteDetectorRuleFileFromTemplate(dir.filePath("none.template"), bad); },
    };
    for (const auto& write : writers) {
        try {
            write();
            ADD_FAILURE() << "no exception";
        } catch (const RuleException& e) {
            EXPECT_EQ(e.Text(), QString("打开文件错误"));
        }
    }
    // WriteTemplateFile reports the same failure as false instead of throwing.
    EXPECT_FALSE(TemplateFile().WriteTemplateFile({}, {}, bad));
}

// --- readers ---

TEST_F(RuleFiles, EmptyMsgIsKeptByTxOnlineAndDroppedByLoadRuleMap) {
    const QString path =
        Write("e.template", TemplateWithRules("<rule id=\"10001\" msg=\"\" active=\"1\" />\r\n"
                                              "<rule id=\"10002\" msg=\"x\" />\r\n"));
    RuleCommentMap comments;
    ASSERT_TRUE(TemplateFile().ReadRuleComments(path, comments));
    // ReadRuleComments keeps the rule with an empty msg, while LoadRuleMap below drops it.
    EXPECT_EQ(comments.size(), 2u);

    RuleHeaderTexts header;
    RuleMap map;
    ASSERT_TRUE(LoadRuleMap(path, header, map));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, 10002u);
}

TEST_F(RuleFiles, BothReadersTakeTheLastDuplicateAndAnyLetterCase) {
    const QString path = Write(
        "d.template",
        TemplateWithRules("<RULE Id=\"10005\" ACTION=\"1\" Group=\"2\" Active=\"0\" Msg=\"first\" "
                          "TEXT=\"t1\" />\r\n"
                          "<rule id=\"10005\" action=\"9\" group=\"8\" active=\"1\" msg=\"second\" "
                          "text=\"t2\" />\r\n"));
    RuleCommentMap comments;
    ASSERT_TRUE(TemplateFile().ReadRuleComments(path, comments));
    // Element and attribute names match in any case, and a repeated id keeps the values of the
    // later element.
    ASSERT_EQ(comments.size(), 1u);
    const RuleComment& c = comments.at(10005);
    EXPECT_EQ(std::tuple(c.action, c.group, c.active, c.msg, c.text),
              std::tuple(9, 8, 1, QString("second"), QString("t2")));

    RuleHeaderTexts header;
    RuleMap map;
    ASSERT_TRUE(LoadRuleMap(path, header, map));
    const RuleEntry& r = map.at(10005);
    EXPECT_EQ(std::tuple(r.action, r.group, r.active, r.msg, r.text),
              std::tuple(9u, 8u, true, QByteArray("second"), QByteArray("t2")));

    // The same file with the first element's names in other case alone.
    const QString upper = Write("u.template", TemplateWithRules("<RULE ID=\"10006\" MSG=\"m\" "
                                                                "ACTIVE=\"1\" />\r\n"));
    ASSERT_TRUE(LoadRuleMap(upper, header, map));
    ASSERT_TRUE(TemplateFile().ReadRuleComments(upper, comments));
    EXPECT_TRUE(map.count(10006) && map.at(10006).active);
    EXPECT_EQ(comments.count(10006), 1u);
}

TEST_F(RuleFiles, HeaderValuesDifferBetweenTheReaders) {
    const QString longVer(40, u'9');
    const QString path =
        Write("h.template", Utf16File("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                                      "<rulever value=\"" +
                                      longVer +
                                      "\" />\r\n<lastupdate when=\"x\" value=\"2026-1-1\" />\r\n"
                                      "<modelname name=\"first\" />\r\n</root>"));
    RuleFileHeader online;
    ASSERT_TRUE(TemplateFile().ReadRuleHeader(path, online));
    // ReadRuleHeader keeps at most 31 characters and reads only attributes named value, so
    // modelname, which has none, comes back empty.
    EXPECT_EQ(online.rulever, longVer.left(31));
    EXPECT_EQ(online.lastupdate, QString("2026-1-1")); // the attribute named "value"
    EXPECT_EQ(online.modelname, QString());            // no attribute named "value"

    RuleHeaderTexts texts;
    RuleMap map;
    ASSERT_TRUE(LoadRuleMap(path, texts, map));
    // LoadRuleMap keeps the whole version and takes each header element's first attribute,
    // whatever its name.
    EXPECT_EQ(texts.rulever, longVer.toLatin1()); // kept whole
    EXPECT_EQ(texts.lastupdate, QByteArray("x")); // the first attribute, whatever its name
    EXPECT_EQ(texts.modelname, QByteArray("first"));
}

TEST_F(RuleFiles, ReadRuleHeaderLooksOnlyAtTheFirst2048Bytes) {
    const QString filler = "<!--" + QString(1100, u'x') + "-->\r\n"; // 2200 bytes in UTF-16
    const QString path =
        Write("far.template", Utf16File("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n" +
                                        filler + "<rulever value=\"3.1\" />\r\n</root>"));
    RuleFileHeader header{"old", "old", "old"};
    // The filler comment pushes rulever past the first 2048 bytes; ReadRuleHeader still returns
    // true, clears all three fields and finds nothing.
    ASSERT_TRUE(TemplateFile().ReadRuleHeader(path, header));
    EXPECT_EQ(header.rulever, QString());
    EXPECT_EQ(header.lastupdate, QString()); // cleared first
    RuleHeaderTexts texts;
    RuleMap map;
    LoadRuleMap(path, texts, map);
    // LoadRuleMap reads the whole file and finds the version.
    EXPECT_EQ(texts.rulever, QByteArray("3.1"));
    EXPECT_FALSE(TemplateFile().ReadRuleHeader(dir.filePath("nothing"), header));
}

TEST_F(RuleFiles, ParseErrorsLeaveTxOnlineMapUnchangedAndKeepWhatLoadRuleMapRead) {
    const QString path = Write(
        "broken.template", TemplateWithRules("<rule id=\"10001\" msg=\"a\" />\r\n<rule id=\"\r\n"));
    // The map starts with key 1 so the test can see whether a failed read touched it.
    RuleCommentMap comments{{1, {}}};
    // The second rule's value is never closed; ReadRuleComments fails and leaves the caller's map
    // as it was, 10001 not added.
    EXPECT_FALSE(TemplateFile().ReadRuleComments(path, comments));
    EXPECT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments.count(1), 1u);

    RuleHeaderTexts texts;
    RuleMap map;
    EXPECT_FALSE(LoadRuleMap(path, texts, map));
    // LoadRuleMap fails too but keeps the rule it read before the error.
    EXPECT_EQ(map.count(10001), 1u);
    EXPECT_FALSE(LoadRuleMap(dir.filePath("none"), texts, map));
}

TEST_F(RuleFiles, LoadRuleMapReportsTheRunningRuleCount) {
    const QString path = Write("p.template", TemplateWithRules("<rule id=\"1\" msg=\"a\" />\r\n"
                                                               "<rule id=\"2\" msg=\"\" />\r\n"
                                                               "<rule id=\"3\" msg=\"c\" />\r\n"));
    std::vector<int> seen;
    RuleHeaderTexts texts;
    RuleMap map;
    ASSERT_TRUE(LoadRuleMap(path, texts, map, [&seen](int n) { seen.push_back(n); }));
    // The callback gets 0 before any rule, then the count after each rule read; rule 2 is dropped
    // for its empty msg and is still counted.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

// --- round trips ---

TEST_F(RuleFiles, EscapedTextsAndNamesRoundTripThroughEveryWriter) {
    const QString msg = "<script> & \"quoted\" 中文";
    RuleMap map;
    // text and msg both hold quotes, & and <, which every writer must escape and every reader
    // decode again.
    map[30000] = {30000, 1, 2, "k=\"v\"&", ToGbk(msg), true};
    const RuleHeaderTexts header{"1<2", "now", ToGbk("R&D")};
    const QString saved = dir.filePath("s.template");
    SaveTemplateFile(saved, header, map);
    RuleHeaderTexts readHeader;
    RuleMap readMap;
    ASSERT_TRUE(LoadRuleMap(saved, readHeader, readMap));
    // LoadRuleMap returns msg and modelname as the GBK bytes that were stored.
    EXPECT_EQ(readMap.at(30000).msg, ToGbk(msg));
    EXPECT_EQ(readMap.at(30000).text, QByteArray("k=\"v\"&"));
    EXPECT_EQ(readHeader.modelname, ToGbk("R&D"));

    RuleFileHeader online;
    RuleCommentMap comments;
    TemplateFile reader;
    ASSERT_TRUE(reader.ReadRuleHeader(saved, online));
    ASSERT_TRUE(reader.ReadRuleComments(saved, comments));
    const QString copy = dir.filePath("c.template");
    // The TemplateFile path reads header and rules as text, writes a copy, and must read back the
    // same msg and text.
    ASSERT_TRUE(reader.WriteTemplateFile(online, comments, copy));
    RuleCommentMap again;
    ASSERT_TRUE(reader.ReadRuleComments(copy, again));
    EXPECT_EQ(again.at(30000).msg, msg);
    EXPECT_EQ(again.at(30000).text, QString("k=\"v\"&"));
}

TEST(DemoLibrary, BothReadersReadTheShippedDefaultTemplate) {
    const QString path = QStringLiteral(LARKSPUR_SOURCE_DIR "/share/template/default.template");
    RuleHeaderTexts texts;
    RuleMap map;
    ASSERT_TRUE(LoadRuleMap(path, texts, map));
    RuleCommentMap comments;
    ASSERT_TRUE(TemplateFile().ReadRuleComments(path, comments));
    // Counts are equal because both readers read the same 386 rules, and none of them has an empty
    // msg that LoadRuleMap would drop.
    EXPECT_EQ(map.size(), 386u);
    EXPECT_EQ(comments.size(), map.size());
    EXPECT_EQ(texts.modelname, QByteArray("default"));
    EXPECT_FALSE(texts.rulever.isEmpty());
}

} // namespace
