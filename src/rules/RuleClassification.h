#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <span>

namespace lk {

// The groupings of the editor's system tree, in the order of its combo box.
enum class RuleGrouping { Severity = 0, Service, Technique, AttackClass, Popularity };
inline constexpr int kRuleGroupingCount = 5;

QStringList RuleGroupingNames();
// The roots of a grouping, in order.
const QStringList& GroupingRoots(RuleGrouping grouping);
// The index (into GroupingRoots) of the root a rule with these group bits goes under.
int GroupingRootIndex(RuleGrouping grouping, quint32 group);

// One response action of a rule, as the actions tree lists it.
struct RuleActionItem {
    const char16_t* text;
    quint32 bit;
};
std::span<const RuleActionItem> RuleActionItems();
// The products listed under "通知防火墙阻断"; they carry no bit of their own.
QStringList FirewallProductNames();
inline constexpr int kFirewallActionIndex = 2;

} // namespace lk
