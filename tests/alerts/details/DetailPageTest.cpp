/*
 * Tests for the alert details page: the text behind each tag, the danger and action wording, the
 * hexadecimal dump of the raw data and the escaping helpers. Record builds one fixed alert, and
 * Tag renders a DetailPage for it and asks one tag's value. Dump base64-encodes bytes and passes
 * them to RawDump, and Lines strips the <DIV> wrapper and splits on <BR> so dumps can be compared
 * line by line. The last tests check the whole produced page and the HTML and JavaScript escapes.
 */
#include "alerts/DetailPage.h"
#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/WebEscape.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lk {
namespace {

// Dotted text to a network-order address; the optional is dereferenced, so the text must parse.
quint32 Net(const char* dotted) {
    return HostToNet(*HostFromDotted(QString::fromLatin1(dotted)));
}

DetailRecord Record() {
    DetailRecord d;
    AlertRecord& r = d.numbers;
    r.Actions = 0x21;
    r.SrcIP = Net("10.0.0.1");
    r.SrcPort = 1234;
    r.DestIP = Net("192.168.1.2");
    r.DestPort = 80;
    r.Groups = 0x4002;
    r.RuleID = 10000;
    r.LastTimes = 7;
    r.LogDate = 1797000000; // 2026-12-11 14:40:00 on the detector's clock
    r.RawLen = 18;
    d.SrcMac = "00-11-22-33-44-55";
    d.DestMac = "66-77-88-99-AA-BB";
    d.Msg = "SCAN TCP SYN";
    // Eighteen bytes, so the dump has two full lines of eight and one of two, and the raw length
    // agrees with the stored text.
    d.RawInfo = Base64Encode("ABCDEFGHIJKLMNOPQR");
    return d;
}

// The detector the alert came from, shown as AgentIp.
const AlertOrigin kOrigin{Net("10.10.0.1"), 1};

// Each call builds a fresh page, so state and book affect only this lookup.
QString Tag(const DetailRecord& d, const char* tag, DetailPageState state = {},
            AddressBookName book = {}) {
    return DetailPage(d, kOrigin, state, std::move(book)).TagValue(QString::fromLatin1(tag));
}

QString Dump(QByteArrayView bytes, bool full) {
    return RawDump(Base64Encode(bytes), full);
}

// The lines of a dump, without the <DIV> around them.
QStringList Lines(QString dump) {
    EXPECT_TRUE(dump.startsWith(u"<DIV>") && dump.endsWith(u"</DIV>")) << dump.toStdString();
    // Drops the five characters of "<DIV>" at the front and the six of "</DIV>" at the end.
    dump = dump.mid(5, dump.size() - 11);
    QStringList lines = dump.split(QStringLiteral("<BR>"));
    // Every line ends in <BR>, so the split leaves one empty piece last, which is removed here.
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends with <BR>";
    return lines;
}

// Unknown tags such as "Nothing" give an empty string. The address book is empty, so both info
// cells get the unknown wording.
TEST(DetailPage, TagsOfAnAlert) {
    const DetailRecord d = Record();
    const struct {
        const char* tag;
        const char* value;
    } cases[] = {
        {"Time", "2026-12-11 14:40:00"},
        {"EvtName", "SCAN TCP SYN"},
        {"EvtId", "10000"},
        {"Danger", "普通"},
        {"AgentIp", "10.10.0.1"},
        {"Src", "10.0.0.1:1234"},
        {"Dest", "192.168.1.2:80"},
        {"SrcInfo", "未知"},
        {"DestInfo", "未知"},
        {"SrcMac", "00-11-22-33-44-55"},
        {"DestMac", "66-77-88-99-AA-BB"},
        {"Action", "邮件通知管理人员; 记录日志到数据库; "},
        {"LastTimes", "7"},
        {"RawLen", "18"},
        {"RawMsgLineNum", "3"},
        {"Command", "ShowMsg.html"},
        {"CommandInfo", "查看详细信息 &gt;&gt;"},
        {"Nothing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tag(d, c.tag), QString::fromUtf8(c.value)) << c.tag;
    // A state of {true, true} switches the command link to the hide page and its text; the text's
    // arrows come out HTML-escaped.
    EXPECT_EQ(Tag(d, "Command", {true, true}), QStringLiteral("HideMsg.html"));
    EXPECT_EQ(Tag(d, "CommandInfo", {true, true}), QStringLiteral("隐藏详细信息 &lt;&lt;"));
}

TEST(DetailPage, DangerAndActionTexts) {
    // Only the low value decides the wording: 0x4017 reads like 3, and 0 gets the unknown text.
    const std::pair<quint32, const char*> danger[] = {
        {3, "严重"}, {2, "普通"}, {1, "轻微"}, {0, "未知"}, {0x4017, "严重"}};
    for (auto [groups, text] : danger)
        EXPECT_EQ(DangerText(groups), QString::fromUtf8(text)) << groups;
    // Each set action bit adds one text followed by "; ", so 0x21 gives two, all bits give seven,
    // and no bits give an empty string.
    EXPECT_EQ(ActionText(0), QString());
    EXPECT_EQ(ActionText(0x21), QStringLiteral("邮件通知管理人员; 记录日志到数据库; "));
    EXPECT_EQ(ActionText(0xFFFFFFFF),
              QStringLiteral("邮件通知管理人员; 运行指定命令行程序; 打印输出告警信息; "
                             "记录日志到数据库; 记录日志到XML格式文件; 与防火墙联动阻断连接; "
                             "使用TCPKiller切断连接; "));
}

TEST(DetailPage, AddressBookNamesForSourceAndDestination) {
    const DetailRecord d = Record();
    QList<quint32> asked;
    AddressBookName book = [&asked](quint32 host) {
        asked << host;
        return host == 0x0A000001 ? QStringLiteral("<b>DMZ</b>") : QString();
    };
    // The name is HTML-escaped into the cell, and a host without a name falls back to the unknown
    // wording.
    EXPECT_EQ(Tag(d, "SrcInfo", {}, book), QStringLiteral("&lt;b&gt;DMZ&lt;/b&gt;"));
    EXPECT_EQ(Tag(d, "DestInfo", {}, book), QStringLiteral("未知"));
    EXPECT_EQ(asked, (QList<quint32>{0x0A000001, 0xC0A80102})) << "host byte order";
}

TEST(DetailPage, RawMsgLineNumByLength) {
    const struct {
        quint16 rawLen;
        int textLength;
        int lines;
    } cases[] = {{18, 24, 3}, {90, 120, 11}, {60, 80, 10}, {61, 81, 11},
                 {1, 1, 1},   {0, 24, 0},    {18, 0, 0}};
    // The expected counts follow the text length at eight characters a line, rounded up and capped
    // at 11: 24 gives 3, 80 gives 10, 81 and 120 give 11. Either a zero length or an empty text
    // gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(RawMsgLineNum(c.rawLen, QByteArray(c.textLength, 'Q')), c.lines)
            << c.rawLen << " " << c.textLength;
}

TEST(DetailPage, DumpOfEighteenBytes) {
    const QStringList lines = Lines(Dump("ABCDEFGHIJKLMNOPQR", true));
    ASSERT_EQ(lines.size(), 3);
    // A line shows eight hex bytes, a separator, then the same eight bytes as characters.
    EXPECT_EQ(lines[0], QStringLiteral("41 42 43 44 45 46 47 48 ABCDEFGH"));
    QString blanks;
    for (int i = 0; i < 6; ++i)
        blanks += QStringLiteral("&nbsp;&nbsp; ");
    // A short last line is padded on the hex side with one blank group per missing byte (6 here)
    // and on the character side with one &nbsp; per missing byte.
    EXPECT_EQ(lines[2], QStringLiteral("51 52 ") + blanks + QStringLiteral("QR") +
                            QStringLiteral("&nbsp;").repeated(6));
    // At 18 bytes the short dump is the whole dump.
    EXPECT_EQ(Dump("ABCDEFGHIJKLMNOPQR", false), Dump("ABCDEFGHIJKLMNOPQR", true));
}

TEST(DetailPage, LongPayloadsGetTheOmissionLineInTheShortDump) {
    QByteArray payload;
    // Characters cycle through 90 printable values, so no zero byte cuts the dump early.
    for (int i = 0; i < 200; ++i)
        payload += char('!' + i % 90);
    const QStringList full = Lines(Dump(payload, true));
    const QStringList brief = Lines(Dump(payload, false));
    ASSERT_EQ(full.size(), 25);
    ASSERT_EQ(brief.size(), 11);
    EXPECT_EQ(brief[5], QStringLiteral("........省略 120 字节........"));
    EXPECT_EQ(brief.mid(0, 5), full.mid(0, 5));
    EXPECT_EQ(brief.mid(6), full.mid(20));

    // 80 bytes still dump whole; 81 are cut.
    EXPECT_EQ(Dump(payload.left(80), false), Dump(payload.left(80), true));
    EXPECT_EQ(Lines(Dump(payload.left(81), false)).size(), 11);
}

TEST(DetailPage, DumpEndsAtTheFirstZeroByteAndEscapesCharacters) {
    // Bytes after the zero are dropped, so only "abc" is dumped, padded for the five missing bytes
    // on both sides.
    const QStringList cut = Lines(Dump(QByteArray("abc\0defg", 8), true));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("61 62 63 &nbsp;&nbsp; ")))
        << cut[0].toStdString();
    EXPECT_TRUE(cut[0].endsWith(QStringLiteral("abc") + QStringLiteral("&nbsp;").repeated(5)));

    // The hexadecimal side shows the bytes themselves; the character side is safe HTML.
    const QStringList special = Lines(Dump("<'\"&>\x01\xFF", true));
    ASSERT_EQ(special.size(), 1);
    EXPECT_EQ(special[0], QStringLiteral("3C 27 22 26 3E 01 FF &nbsp;&nbsp; "
                                         "&lt;&#39;&quot;&amp;&gt;..&nbsp;"));
    // An empty payload gives a wrapper with no lines.
    EXPECT_EQ(Lines(Dump("", true)).size(), 0);
}

TEST(DetailPage, RawRowNeedsALengthAndAText) {
    DetailRecord d = Record();
    const QString row = Tag(d, "RawMsg");
    EXPECT_TRUE(row.startsWith(QStringLiteral("<P class=\"txtHint\" onMouseOver=\"ShowHint('")));
    EXPECT_TRUE(row.endsWith(QStringLiteral(">鼠标点击查看原始数据...</P>")));
    // The dump in the hint is escaped twice: first for a JavaScript string, then for the HTML
    // attribute that holds it.
    EXPECT_TRUE(row.contains(EscapeHtml(EscapeJsString(RawDump(d.RawInfo, true)))));
    d.numbers.RawLen = 0;
    // With no length the row and the line count both fall back, even though the text is still
    // there.
    EXPECT_EQ(Tag(d, "RawMsg"), QStringLiteral("-"));
    EXPECT_EQ(Tag(d, "RawMsgLineNum"), QStringLiteral("0"));
    d.numbers.RawLen = 18;
    // And with a length but no text the row falls back just the same.
    d.RawInfo.clear();
    EXPECT_EQ(Tag(d, "RawMsg"), QStringLiteral("-"));
}

// The produced page: every tag replaced, the rows in their order with their backgrounds.
TEST(DetailPage, PageRowsAndLink) {
    const QString page = DetailPage(Record(), kOrigin, {}).Produce();
    // No "<#" is left, so every tag in the template was replaced.
    EXPECT_FALSE(page.contains(u"<#"));
    static const QRegularExpression rowPattern(
        QStringLiteral("<tr bgcolor=\"(#[0-9a-f]+)\"><td class=\"name\">([^<]+)</td>"));
    QStringList rows;
    // Collects each row's title with its background, in page order.
    for (auto it = rowPattern.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        rows << m.captured(2) + u' ' + m.captured(1);
    }
    const QStringList titles = {"时间",         "事件名称",     "事件编号",     "危险程度",
                                "探测器",       "攻击来源",     "攻击来源信息", "攻击目标",
                                "攻击目标信息", "源MAC地址",    "目标MAC地址",  "系统动作",
                                "连续发生次数", "原始信息长度", "原始信息"};
    QStringList expected;
    for (int i = 0; i < titles.size(); ++i)
        expected << titles[i] + (i % 2 ? QStringLiteral(" #e6e6e6") : QStringLiteral(" #cccccc"));
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(page.contains(QStringLiteral("<a id=\"lnkCommand\" href=\"ShowMsg.html\">"
                                             "查看详细信息 &gt;&gt;</a>")));
    // The raw line count, 3 here, appears in the page's text.
    EXPECT_TRUE(page.contains(QStringLiteral("- 3 * 20")));
}

TEST(WebEscape, ScriptStringsHoldNothingThatEndsThem) {
    const QString hostile = QStringLiteral("'\"\\</script><!--&=\n\r\u2028x");
    const QString escaped = EscapeJsString(hostile);
    // None of the characters that could end a script string, a script block or an HTML attribute
    // survive the escape.
    for (const QChar c : QStringLiteral("'\"<>&=/\n\r\u2028"))
        EXPECT_FALSE(escaped.contains(c)) << escaped.toStdString();
    // No doubled backslash is left, so a backslash is not escaped as a second backslash. The
    // trailing 'x' shows the text after the specials is kept.
    EXPECT_FALSE(escaped.contains(QStringLiteral("\\\\"))) << "the backslash became \\u005C";
    EXPECT_TRUE(escaped.endsWith(u'x'));
    EXPECT_EQ(EscapeHtml(QStringLiteral("<a href='x'>\"&\"</a>")),
              QStringLiteral("&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;"));
}

} // namespace
} // namespace lk
