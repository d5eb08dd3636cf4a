/*
 * Renders one archived alert as an HTML page: a table of title and value rows with alternating
 * shading, followed by the dump of its raw bytes. Text fields go through lk::EscapeHtml before
 * entering the page, numbers are inserted as formatted, and a note gives the length and the first
 * zero byte when one is present.
 */
#include "tallyglass/DetailHtml.h"

#include "alerts/DetailPage.h"
#include "messaging/MessageCatalog.h"
#include "public/Base64.h"
#include "public/ConsoleDateTime.h"
#include "public/WebEscape.h"

namespace tallyglass {

namespace {

// escapedValue is inserted as it is; title is UTF-8 text, and shade picks one of the two row
// colours.
void AddRow(QString& page, const char* title, const QString& escapedValue, bool shade) {
    page += QStringLiteral("<tr bgcolor=\"%1\"><td class=\"name\">%2</td><td>%3</td></tr>\n")
                .arg(shade ? QStringLiteral("#cccccc") : QStringLiteral("#e6e6e6"),
                     QString::fromUtf8(title), escapedValue);
}

QString Escaped(const QString& text) {
    return lk::EscapeHtml(text);
}

// Joins address and port with a colon before escaping, so the whole text is escaped once.
QString Endpoint(const QString& address, int port) {
    return Escaped(address + u':' + QString::number(port));
}

} // namespace

QString DetailHtml(const AlertDetail& a) {
    QString page = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><style>"
        "td { font-size: 12px; } td.name { width: 90px; text-align: center; }"
        ".dump { font-family: monospace; }"
        "</style></head><body>\n<table width=\"100%\" cellspacing=\"1\" cellpadding=\"2\">\n"
        "<tr><td class=\"name\"><b>名称</b></td><td><b>数值</b></td></tr>\n");
    // Starts shaded and flips after each row, so the first, third and other odd rows are the
    // darker ones.
    bool shade = true;
    auto row = [&](const char* title, const QString& escapedValue) {
        AddRow(page, title, escapedValue, shade);
        shade = !shade;
    };
    row("时间", Escaped(lk::FormatConsoleDateTime(a.logdate)));
    row("事件名称", Escaped(a.event));
    row("事件编号", QString::number(a.ruleId));
    row("危险程度", lk::DangerText(a.groups));
    row("探测器", Escaped(a.detector + QStringLiteral(" (") +
                          lk::MessageCatalog::ObjectTypeName(a.detectorType) + u')'));
    row("攻击来源", Endpoint(a.src, a.srcPort));
    row("攻击目标", Endpoint(a.dst, a.dstPort));
    row("源MAC地址", Escaped(a.srcMac));
    row("目标MAC地址", Escaped(a.dstMac));
    row("系统动作", Escaped(lk::ActionText(a.actions)));
    row("连续发生次数", QString::number(a.count));
    row("原始信息长度", QString::number(a.raw.size()));
    row("接收时间", Escaped(lk::FormatConsoleDateTime(a.received)));
    row("控制台", Escaped(a.console));
    row("已过滤", a.filtered ? QStringLiteral("是") : QStringLiteral("否"));
    page += QStringLiteral("</table>\n<p><b>原始信息</b></p>\n<div class=\"dump\">");
    // The console's dump: hexadecimal and characters, eight bytes a line, up to the first zero
    // byte; it escapes what it prints.
    page += a.raw.isEmpty() ? QStringLiteral("-") : lk::RawDump(lk::Base64Encode(a.raw), true);
    // The note gives the zero byte's position counting from 1: 20 bytes with a zero at index 7 are
    // reported as 20 bytes, shown up to byte 8.
    if (const qsizetype zero = a.raw.indexOf('\0'); zero >= 0)
        page += QStringLiteral("<p>共 %1 字节，显示到第一个零字节（第 %2 字节）之前。</p>")
                    .arg(a.raw.size())
                    .arg(zero + 1);
    page += QStringLiteral("</div>\n</body></html>\n");
    return page;
}

} // namespace tallyglass
