/*
 * Turns an ignore action on the selected alert into a new rule in an EventFilterList.
 * IgnoreSelected builds the rule with IgnoreRule, checks that it has the parts its kind needs,
 * refuses a duplicate and appends it. Refusals that carry a reason, and every success, are shown
 * through the current MessageBox.
 */
#include "alerts/EventFilterActions.h"

#include "messaging/MessageCatalog.h"
#include "platform/MessageBox.h"

namespace lk {

namespace {

void Inform(const QString& text) {
    MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption), text,
                               MessageBox::Icon::Information, MessageBox::Ok);
}

// The ending of every confirmation except the single-event one.
const QString kLaterEnding = QStringLiteral("\r\n已经被过滤。今后将不会被显示在控制台上,"
                                            "但仍然会记录到日志数据库中。通过日志分析可以看到。");

// The single-event text names the row's sequence number; the others name the rule's addresses in
// dotted form.
QString Confirmation(IgnoreKind kind, const AlertRow& row, const EventFilterRule& rule) {
    const QString src = DottedNet(rule.source);
    const QString dst = DottedNet(rule.destination);
    switch (kind) {
    case IgnoreKind::Event:
        return QStringLiteral("ID：") + QString::number(row.SequenceNumber) +
               QStringLiteral("\r\n事件：") + rule.name +
               QStringLiteral("\r\n已经被过滤。本事件将不会被显示在控制台上,但仍然会记录到日志数据"
                              "库中。通过日志分析可以看到");
    case IgnoreKind::EventFromSource:
        return QStringLiteral("来自：") + src + QStringLiteral(" 的事件：") + rule.name +
               kLaterEnding;
    case IgnoreKind::EventToDestination:
        return QStringLiteral("对于：") + dst + QStringLiteral(" 的事件：") + rule.name +
               kLaterEnding;
    case IgnoreKind::Source:
        return QStringLiteral("来自：") + src + QStringLiteral(" 的所有事件") + kLaterEnding;
    case IgnoreKind::Destination:
        return QStringLiteral("对于：") + dst + QStringLiteral(" 的所有事件") + kLaterEnding;
    case IgnoreKind::EventBetween:
        return QStringLiteral("来自：") + src + QStringLiteral("到") + dst +
               QStringLiteral(" 的事件：") + rule.name + kLaterEnding;
    }
    return {};
}

// These three tell which kinds need an event name, a source address and a destination address.
bool NeedsEvent(IgnoreKind k) {
    return k == IgnoreKind::Event || k == IgnoreKind::EventFromSource ||
           k == IgnoreKind::EventToDestination || k == IgnoreKind::EventBetween;
}
bool NeedsSource(IgnoreKind k) {
    return k == IgnoreKind::EventFromSource || k == IgnoreKind::Source ||
           k == IgnoreKind::EventBetween;
}
bool NeedsDestination(IgnoreKind k) {
    return k == IgnoreKind::EventToDestination || k == IgnoreKind::Destination ||
           k == IgnoreKind::EventBetween;
}

} // namespace

bool IgnoreSelected(IgnoreKind kind, const SelectedAlert& selected, EventFilterList& list) {
    // With no row or no stored record, nothing happens and nothing is shown.
    if (!selected.row || !selected.stored)
        return false;
    const AlertRow& row = *selected.row;
    // The addresses come from the stored record, not from the row.
    const EventFilterRule rule =
        IgnoreRule(kind, row.RuleID, row.Msg, selected.stored->SrcIP, selected.stored->DestIP);
    // An event kind with no event name is refused silently, before the address checks run.
    if (NeedsEvent(kind) && rule.name.isEmpty())
        return false;
    if (NeedsSource(kind) && rule.source == 0) {
        Inform(QStringLiteral("不能忽略该源地址"));
        return false;
    }
    if (NeedsDestination(kind) && rule.destination == 0) {
        Inform(QStringLiteral("不能忽略该目的地址"));
        return false;
    }
    // A duplicate has the same event and addresses; a different name still counts as a duplicate.
    if (list.Contains(rule.RuleID, rule.source, rule.destination)) {
        Inform(QStringLiteral("该过滤规则已经存在"));
        return false;
    }
    list.Append(rule);
    Inform(Confirmation(kind, row, rule));
    return true;
}

QString FilterCountText(int count) {
    return QStringLiteral("共加载了%1条事件过滤规则").arg(count);
}

} // namespace lk
