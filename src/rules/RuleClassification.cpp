/*
 * Holds the fixed tables behind the editor's system tree and action tree: the grouping names, each
 * grouping's root captions, the response actions with their bits and the firewall product list.
 * GroupingRootIndex decodes a rule's group bits into an index into the GroupingRoots list of one
 * grouping, so the two must keep the same order and length.
 */
#include "rules/RuleClassification.h"

#include <array>

namespace lk {

// The order matches the RuleGrouping values and the lists in GroupingRoots.
QStringList RuleGroupingNames() {
    return {QStringLiteral("危险程度"), QStringLiteral("服务"), QStringLiteral("技术手段"),
            QStringLiteral("攻击分类"), QStringLiteral("流行趋势")};
}

const QStringList& GroupingRoots(RuleGrouping grouping) {
    // Built once, on the first call; the reference returned stays valid for the rest of the
    // program.
    static const std::array<QStringList, kRuleGroupingCount> roots = {
        QStringList{"高风险", "普通风险", "低风险"},
        QStringList{"Www",      "Cgi",       "Ftp",  "Telnet", "Pop",   "Netbios",
                    "Ssh",      "Smtp",      "Imap", "Dns",    "Tftp",  "Finger",
                    "Kerberos", "Linuxconf", "Ldap", "Sunrpc", "Rsh",   "Rlogin",
                    "Sql",      "Lpd",       "Irc",  "Identd", "Rsync", "Snmp",
                    "Radius",   "Samba",     "Cvs",  "Dhcp",   "News",  "Misc"},
        QStringList{"企业内部攻击", "扫描探测攻击", "CGI攻击", "溢出攻击", "暴力猜解攻击",
                    "资源消耗攻击", "畸形攻击", "木马攻击", "其它攻击"},
        QStringList{"拒绝服务类攻击", "获取权限类攻击", "信息收集类攻击", "可疑网络活动类",
                    "网络监控类功能"},
        QStringList{"非常流行", "中等流行", "普通流行"},
    };
    return roots[size_t(grouping)];
}

int GroupingRootIndex(RuleGrouping grouping, quint32 group) {
    switch (grouping) {
    case RuleGrouping::Severity: {
        // Only the low two bits count: 3 goes to root 0, 2 to root 1, and 0 and 1 both go to root
        // 2.
        const quint32 level = group & 0x3;
        return level == 3 ? 0 : level == 2 ? 1 : 2;
    }
    case RuleGrouping::Service: {
        // Six bits from bit 20 upward. Code 17 has no root, so codes 1..16 map to 0..15 and codes
        // 18..31 map to 16..29. For example, 18 gives 16 and 31 gives the last root.
        const quint32 code = (group >> 20) & 0x3F;
        if (code >= 1 && code <= 16)
            return int(code) - 1;
        if (code >= 18 && code <= 31)
            return int(code) - 2;
        return 0; // 0, 17 and codes past the list: "Www"
    }
    case RuleGrouping::Technique: {
        // Each matching flag replaces the choice, so the last match in this order wins.
        static const std::array<std::pair<quint32, int>, 9> flags = {{{0x4000, 0},
                                                                      {0x2000, 1},
                                                                      {0x80, 2},
                                                                      {0x100, 3},
                                                                      {0x200, 4},
                                                                      {0x400, 5},
                                                                      {0x800, 6},
                                                                      {0x1000, 7},
                                                                      {0x8000, 8}}};
        // Example: group 0x4080 matches 0x4000 and then 0x80, so it lands in root 2; a group with
        // none of these flags stays in root 0.
        int root = 0;
        for (const auto& [bit, index] : flags) {
            if (group & bit)
                root = index;
        }
        return root;
    }
    case RuleGrouping::AttackClass: {
        // Bits 4..6 count here: 0x10..0x50 give roots 0..4 (0x30 gives 2), and 0, 0x60 and 0x70
        // give root 0.
        const quint32 cls = group & 0x70;
        return (cls >= 0x10 && cls <= 0x50) ? int(cls >> 4) - 1 : 0;
    }
    case RuleGrouping::Popularity: {
        // 0xC gives root 0, 0x8 gives root 1, and 0x4 and 0 give root 2.
        const quint32 pop = group & 0xC;
        return pop == 0xC ? 0 : pop == 0x8 ? 1 : 2;
    }
    }
    // Each enum value returns inside the switch, so this line is reached only for a value outside
    // the enum.
    return 0;
}

std::span<const RuleActionItem> RuleActionItems() {
    // Listed in the action tree's display order; each bit is the flag set in a rule's action mask.
    // The third entry, at kFirewallActionIndex, is the one that gets the product children.
    static const RuleActionItem items[] = {
        {u"显示在中央控制台上面", 0x20000},
        {u"写入日志数据库中", 0x1},
        {u"通知防火墙阻断", 0x4},
        {u"使用TCP Killer切断", 0x10000},
        {u"声音告警", 0x40},
        {u"发送电子邮件给管理员", 0x20},
        {u"运行用户自定义命令", 0x100},
        {u"直接发送到打印机输出", 0x200},
        {u"电话/手机(传呼机)", 0x8},
        {u"写入XML文件中", 0x2},
        {u"弹出式告警窗口", 0x400},
        {u"发送SNMP Trap事件", 0x800},
    };
    return items;
}

// These are listed only, as child items that carry no action data.
QStringList FirewallProductNames() {
    return {QStringLiteral("苏富特防火墙（系列）"),
            QStringLiteral("天网防火墙(2.x或后续版本)"),
            QStringLiteral("天融信防火墙(3000或后续版本)"),
            QStringLiteral("Check Point FW-1 (4.x或后续版本)"),
            QStringLiteral("卫士通龙马(东方龙马)防火墙"),
            QStringLiteral("IP Filter (For Windows2000)"),
            QStringLiteral("IP Filter(For *nix)"),
            QStringLiteral("Netscreen防火墙"),
            QStringLiteral("Cisco路由器")};
}

} // namespace lk
