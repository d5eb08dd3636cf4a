/*
 * Builds the HTML details page of one alert. Produce walks a fixed template and asks TagValue for
 * each "<#Name>" tag. TagValue formats the record's numbers, the owned text copies in
 * DetailRecord, the origin's log host and the address-book names, and escapes each value for where
 * it goes. RawDump renders the raw payload: it decodes the base64 and lays it out with AppendLine
 * in rows of eight bytes, a short form for the hover box and a full form for the pop-up. The page
 * holds the record and the origin by reference, so both must outlive it.
 */
#include "alerts/DetailPage.h"

#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/WebEscape.h"

namespace lk {

namespace {

// Bytes per dump line; RawMsgLineNum divides by it too.
constexpr int kBytesPerLine = 8;
constexpr int kShortHeadLines = 5;
constexpr int kShortTailLines = 5;
// A payload of more bytes than this (plus one line's rounding) gets the short hover dump.
constexpr int kShortDumpLimit = 80;
constexpr int kLineNumLimit = 80;
constexpr int kLineNumLong = 11;
constexpr const char* kHexSeparator = " ";

// Decodes the 8-bit text with FromGbk and escapes it for HTML, for values placed between tags.
QString Text(QByteArrayView gbk) {
    return EscapeHtml(FromGbk(gbk));
}

// Appends the dump line that starts at byte `start`: eight hex pairs, each followed by
// kHexSeparator, then eight character cells, then "<BR>". A short last line is padded, two &nbsp;
// per missing pair and one per missing character, so the columns stay aligned. Example: bytes "AB"
// at start 0 give "41 42 ", then six padded pairs, then "AB" and six &nbsp;.
void AppendLine(QString& out, QByteArrayView bytes, qsizetype start) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const qsizetype end = qMin(start + kBytesPerLine, bytes.size());
    for (qsizetype i = start; i < start + kBytesPerLine; ++i) {
        if (i < end) {
            const auto b = quint8(bytes[i]);
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        } else {
            out += u"&nbsp;&nbsp;";
        }
        out += QLatin1String(kHexSeparator);
    }
    for (qsizetype i = start; i < start + kBytesPerLine; ++i) {
        if (i >= end) {
            out += u"&nbsp;";
            continue;
        }
        // Printable ASCII (0x20 to 0x7E) is shown, and the five HTML-special characters become
        // entities. Every other byte becomes '.', including 0x80 and above, whether char is signed
        // or not.
        const char c = bytes[i];
        switch (c) {
        case '"':
            out += u"&quot;";
            break;
        case '&':
            out += u"&amp;";
            break;
        case '\'':
            out += u"&#39;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        default:
            out += (c >= 0x20 && c < 0x7F) ? QLatin1Char(c) : QLatin1Char('.');
        }
    }
    out += u"<BR>";
}

} // namespace

// Copies the numbers but clears the record's four text views, so the page reads only the owned
// QByteArray copies made below.
DetailRecord DetailRecord::From(const AlertRecord& r) {
    DetailRecord d;
    d.numbers = r;
    d.numbers.SrcMac = {};
    d.numbers.DestMac = {};
    d.numbers.RawInfo = {};
    d.numbers.Msg = {};
    auto copy = [](std::string_view v) { return QByteArray(v.data(), qsizetype(v.size())); };
    d.SrcMac = copy(r.SrcMac);
    d.DestMac = copy(r.DestMac);
    d.RawInfo = copy(r.RawInfo);
    d.Msg = copy(r.Msg);
    return d;
}

// Any severity other than High, Medium or Low, Unknown included, falls through to "未知".
QString DangerText(quint32 groups) {
    switch (AlertGroups::SeverityOf(groups)) {
    case Severity::High:
        return QStringLiteral("严重");
    case Severity::Medium:
        return QStringLiteral("普通");
    case Severity::Low:
        return QStringLiteral("轻微");
    case Severity::Unknown:
        break;
    }
    return QStringLiteral("未知");
}

// Texts come out in the table's order, not in bit order, each ending with "; ". Example: 0x21
// gives the mail-notification text, then the database-log text. Unlisted bits add nothing, and 0
// gives an empty string.
QString ActionText(quint32 actions) {
    static const struct {
        quint32 bit;
        const char* text;
    } kTexts[] = {
        {0x20, "邮件通知管理人员; "},         {0x100, "运行指定命令行程序; "},
        {0x200, "打印输出告警信息; "},        {0x1, "记录日志到数据库; "},
        {0x2, "记录日志到XML格式文件; "},     {0x4, "与防火墙联动阻断连接; "},
        {0x10000, "使用TCPKiller切断连接; "},
    };
    QString out;
    for (const auto& t : kTexts) {
        if (actions & t.bit)
            out += QString::fromUtf8(t.text);
    }
    return out;
}

// Counts from the length of the base64 text, not of the decoded payload. Example: 20 characters
// give (20 + 7) / 8 = 3; any length over kLineNumLimit gives kLineNumLong. Returns zero when the
// stated length or the text is empty.
int RawMsgLineNum(quint16 rawLen, QByteArrayView rawInfo) {
    const qsizetype n = rawInfo.size();
    if (rawLen == 0 || n == 0)
        return 0;
    return n <= kLineNumLimit ? int((n + 7) / kBytesPerLine) : kLineNumLong;
}

QString RawDump(QByteArrayView rawInfo, bool full) {
    // The dump stops at the first zero byte of the decoded payload; nothing after it is shown.
    QByteArray bytes = Base64Decode(rawInfo);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const qsizetype n = bytes.size();
    // Rounds up to whole lines.
    const qsizetype lines = (n + 7) / kBytesPerLine;
    // The short form applies when more than kShortDumpLimit bytes remain (n + 7 > 87 means n >
    // 80). There are then at least 11 lines, so at least one line is left out.
    const bool shortened = !full && n + 7 > kShortDumpLimit + 7;

    QString out = QStringLiteral("<DIV>");
    for (qsizetype line = 0; line < lines; ++line) {
        if (shortened && line == kShortHeadLines) {
            out += QStringLiteral("........省略 ") +
                   QString::number(kBytesPerLine * lines -
                                   kBytesPerLine * (kShortHeadLines + kShortTailLines)) +
                   QStringLiteral(" 字节........<BR>");
            // AppendLine below then writes this line before the loop's increment, so no line after
            // the marker is lost.
            line = lines - kShortTailLines;
        }
        AppendLine(out, bytes, line * kBytesPerLine);
    }
    out += u"</DIV>";
    return out;
}

DetailPage::DetailPage(const DetailRecord& record, const AlertOrigin& origin, DetailPageState state,
                       AddressBookName bookName)
    : record_(record), origin_(origin), state_(state), bookName_(std::move(bookName)) {}

// Built on the first call and shared afterwards. ShowHint places the box above the pointer by
// <#RawMsgLineNum> times 20 pixels. The right-aligned link takes its target and text from
// <#Command> and <#CommandInfo>.
const QString& DetailPage::Template() {
    static const QString page = QStringLiteral(R"(<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<style type="text/css">
td.name { font-size: 12px; width: 80px; text-align: center; }
td.value { font-size: 12px; }
.wndHint { position: absolute; border: 1px solid #000000; background-color: #FFFFE1; }
.wndHint > div { font-family: monospace; white-space: nowrap; }
.txtHint { color: blue; cursor: pointer; }
</style>
<script type="text/javascript">
function ShowHint(strHint) {
  var box = document.getElementById("divHint");
  if (strHint == "") {
    HideHint();
    return;
  }
  box.innerHTML = strHint;
  var e = window.event;
  var y = e ? e.screenY - window.screenTop : 0;
  var scroll = document.documentElement.scrollTop || document.body.scrollTop;
  box.style.left = "8px";
  box.style.top = (y + scroll - <#RawMsgLineNum> * 20) + "px";
  box.style.display = "block";
}
function HideHint() {
  var box = document.getElementById("divHint");
  box.style.display = "none";
  box.innerHTML = "";
}
function messageWindow(msg) {
  var left = (screen.width - 320) / 2;
  var top = (screen.height - 200) / 2;
  window.open("", "", "width=320,height=200,left=" + left + ",top=" + top +
    ",toolbar=no,location=no,directories=no,status=no,menubar=no,resizable=no,scrollbars=yes");
}
document.oncontextmenu = function() { return false; };
</script>
</head>
<body>
<div id="divHint" class="wndHint" style="display: none"></div>
<table width="100%" border="0" cellspacing="1" cellpadding="2">
<tr><td class="name"><b>名称</b></td><td class="value"><b>数值</b></td></tr>
<tr bgcolor="#cccccc"><td class="name">时间</td><td class="value"><#Time></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">事件名称</td><td class="value"><#EvtName></td></tr>
<tr bgcolor="#cccccc"><td class="name">事件编号</td><td class="value"><#EvtId></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">危险程度</td><td class="value"><#Danger></td></tr>
<tr bgcolor="#cccccc"><td class="name">探测器</td><td class="value"><#AgentIp></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">攻击来源</td><td class="value"><#Src></td></tr>
<tr bgcolor="#cccccc"><td class="name">攻击来源信息</td><td class="value"><#SrcInfo></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">攻击目标</td><td class="value"><#Dest></td></tr>
<tr bgcolor="#cccccc"><td class="name">攻击目标信息</td><td class="value"><#DestInfo></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">源MAC地址</td><td class="value"><#SrcMac></td></tr>
<tr bgcolor="#cccccc"><td class="name">目标MAC地址</td><td class="value"><#DestMac></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">系统动作</td><td class="value"><#Action></td></tr>
<tr bgcolor="#cccccc"><td class="name">连续发生次数</td><td class="value"><#LastTimes></td></tr>
<tr bgcolor="#e6e6e6"><td class="name">原始信息长度</td><td class="value"><#RawLen></td></tr>
<tr bgcolor="#cccccc"><td class="name">原始信息</td><td class="value"><#RawMsg></td></tr>
</table>
<p align="right"><a id="lnkCommand" href="<#Command>"><#CommandInfo></a></p>
</body>
</html>
)");
    return page;
}

QString DetailPage::AddressInfo(quint32 net) const {
    // The book is asked in host byte order; with no book, or an empty name, the cell reads "未知".
    const QString name = bookName_ ? bookName_(NetToHost(net)) : QString();
    return EscapeHtml(name.isEmpty() ? QStringLiteral("未知") : name);
}

// Checks the tag against each known name in turn and returns at the first match. Numbers and
// dotted addresses go in as they are; every text that comes from the record or the book is
// escaped.
QString DetailPage::TagValue(const QString& tag) const {
    const AlertRecord& r = record_.numbers;
    if (tag == u"Time")
        return EscapeHtml(AlertTimeText(r.LogDate));
    if (tag == u"EvtName")
        return Text(record_.Msg);
    if (tag == u"EvtId")
        return QString::number(r.RuleID);
    if (tag == u"Danger")
        return DangerText(r.Groups);
    if (tag == u"AgentIp")
        return DottedNet(origin_.LogHost);
    if (tag == u"Src")
        return DottedNet(r.SrcIP) + u':' + QString::number(r.SrcPort);
    if (tag == u"Dest")
        return DottedNet(r.DestIP) + u':' + QString::number(r.DestPort);
    if (tag == u"SrcInfo")
        return AddressInfo(r.SrcIP);
    if (tag == u"DestInfo")
        return AddressInfo(r.DestIP);
    if (tag == u"SrcMac")
        return Text(record_.SrcMac);
    if (tag == u"DestMac")
        return Text(record_.DestMac);
    if (tag == u"Action")
        return EscapeHtml(ActionText(r.Actions));
    if (tag == u"LastTimes")
        return QString::number(r.LastTimes);
    if (tag == u"RawLen")
        return QString::number(r.RawLen);
    if (tag == u"RawMsgLineNum")
        return QString::number(RawMsgLineNum(r.RawLen, record_.RawInfo));
    if (tag == u"RawMsg") {
        // Shows "-" when the stated length is zero and also when there is no base64 text.
        if (r.RawLen == 0 || record_.RawInfo.isEmpty())
            return QStringLiteral("-");
        // The dumps are HTML for the hover box and the pop-up; here they are script strings
        // inside attributes.
        auto argument = [](const QString& html) { return EscapeHtml(EscapeJsString(html)); };
        // The short dump feeds the hover box and the full dump the pop-up; each goes into a
        // single-quoted script string inside an attribute.
        return QStringLiteral("<P class=\"txtHint\" onMouseOver=\"ShowHint('%1');\" "
                              "onMouseOut=\"HideHint();\" onClick=\"messageWindow('%2')\" "
                              ">鼠标点击查看原始数据...</P>")
            .arg(argument(RawDump(record_.RawInfo, false)),
                 argument(RawDump(record_.RawInfo, true)));
    }
    // With commands disabled, both link tags are empty, which leaves an empty link.
    if ((tag == u"Command" || tag == u"CommandInfo") && !state_.commandsEnabled)
        return QString();
    // The link offers the opposite of the panel's state: an open panel gets the hide command, a
    // closed one the show command.
    if (tag == u"Command")
        return EscapeHtml(state_.panelOpen ? HideCommand() : ShowCommand());
    if (tag == u"CommandInfo")
        return EscapeHtml(state_.panelOpen ? QStringLiteral("隐藏详细信息 <<")
                                           : QStringLiteral("查看详细信息 >>"));
    return QString();
}

// The dump is inserted without escaping, so it must already be HTML, as RawDump produces.
QString DetailPage::MessageWindowPage(const QString& dump) {
    // One dump line per line in a fixed-width font; a window too narrow for them scrolls.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>原始信息</title>"
                          "<style>font > div { font-family: Fixedsys, monospace; "
                          "white-space: nowrap; }</style></head>"
                          "<body bgcolor=\"#CCCCCC\"><center><font face=\"Fixedsys\" size=\"4\">") +
           dump +
           QStringLiteral("</font><br><input type=\"button\" value=\"   关闭   \" "
                          "onclick=\"window.close();\"></center></body></html>");
}

// Names the event by its decimal number.
QString MissingDescriptionPage(quint32 ruleId) {
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"><title>事件说明</title></head>\n"
               "<body>\n<h3>事件说明</h3>\n<p>事件编号：%1</p>\n"
               "<p>控制台的帮助中没有该事件的说明页。请查阅规则库的说明或联系管理员。</p>\n"
               "</body></html>\n")
        .arg(ruleId);
}

// Uses the same empty rule as the "RawMsg" tag, but returns the bare full dump rather than a
// script argument.
QString DetailPage::FullDump() const {
    const AlertRecord& r = record_.numbers;
    return r.RawLen == 0 || record_.RawInfo.isEmpty() ? QStringLiteral("-")
                                                      : RawDump(record_.RawInfo, true);
}

// Each "<#" is closed by the next '>' after it, and the text between them is the tag name. Text
// before a tag is copied, the tag is replaced by TagValue, and scanning resumes after the '>', so
// a value that contains "<#" is never expanded again. With no further "<#", or one with no later
// '>', the rest is copied as it is.
QString DetailPage::Produce() const {
    const QString& page = Template();
    QString out;
    // A size guess only; the string still grows past it as needed.
    out.reserve(page.size() * 2);
    qsizetype at = 0;
    while (true) {
        const qsizetype open = page.indexOf(u"<#", at);
        const qsizetype close = open < 0 ? -1 : page.indexOf(u'>', open);
        if (close < 0) {
            out += QStringView(page).mid(at);
            return out;
        }
        out += QStringView(page).mid(at, open - at);
        out += TagValue(page.mid(open + 2, close - open - 2));
        at = close + 1;
    }
}

} // namespace lk
