/*
 * Holds the fixed description of every alert grouping and picks, for the groupings with fixed
 * groups, which group an alert's group bits fall into. AllShapes builds the table once, each shape
 * with its display name, its column list, an index and its fixed group titles, and ShapeOf and
 * CaptionOf read from it. ChooseFixedGroup reads the group bits for the Severity, Service,
 * Technique, AttackClass and Popularity groupings and leaves the default choice for every other
 * grouping.
 */
#include "alerts/AlertModes.h"

#include "alerts/AlertRecord.h"

#include <array>

namespace lk {

namespace {

// Converts UTF-8 literals so the non-ASCII titles come through intact.
QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words)
        list.append(QString::fromUtf8(w));
    return list;
}

// Service codes 1..31 and their group (index into the service groups); -1: no service.
constexpr std::array<int, 32> kServiceGroup = {
    -1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
    15, -1, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
};

// Technique bits in the order they are examined, with their group.
struct TechniqueBit {
    quint32 bit;
    int group;
};
// Examined in this order; when several bits are set, the last one found becomes the group.
constexpr TechniqueBit kTechniques[] = {
    {0x2000, 0}, {0x80, 1},  {0x100, 2},  {0x200, 3},
    {0x400, 4},  {0x800, 5}, {0x1000, 6}, {0x8000, 7},
};

AlertColumnSpec Column(AlertColumn field, const char* title) {
    return {field, QString::fromUtf8(title)};
}

// The columns after the first: the given fields with their titles.
QList<AlertColumnSpec> Columns(const char* nodeTitle, std::initializer_list<AlertColumn> fields) {
    // The first column is always the node column with the given title; a Node entry among the
    // fields adds nothing.
    QList<AlertColumnSpec> columns = {Column(AlertColumn::Node, nodeTitle)};
    for (AlertColumn f : fields) {
        switch (f) {
        case AlertColumn::Time:
            columns.append(Column(f, "时间"));
            break;
        case AlertColumn::Event:
            columns.append(Column(f, "事件"));
            break;
        case AlertColumn::Source:
            columns.append(Column(f, "源"));
            break;
        case AlertColumn::Destination:
            columns.append(Column(f, "目的"));
            break;
        case AlertColumn::Detector:
            columns.append(Column(f, "探测器"));
            break;
        case AlertColumn::Node:
            break;
        }
    }
    return columns;
}

using Shapes = std::array<AlertGroupingShape, kAlertGroupingCount>;

const Shapes& AllShapes() {
    // Built once, on first use, by a function-local static whose initialization C++ runs only once
    // even across threads.
    static const Shapes shapes = [] {
        using C = AlertColumn;
        const auto common =
            Columns(" ", {C::Time, C::Event, C::Source, C::Destination, C::Detector});
        Shapes s;
        auto at = [&s](AlertGrouping g) -> AlertGroupingShape& { return s[size_t(g)]; };
        at(AlertGrouping::Severity) = {QStringLiteral("危害程度"), common, -1,
                                       Words({"高风险", "普通风险", "低风险"})};
        at(AlertGrouping::Time) = {QStringLiteral("时间"), common, -1, {}};
        // The address groupings put their own address column right after the subnet column, before
        // the time column.
        at(AlertGrouping::Source) = {
            QStringLiteral("源地址"),
            Columns("子网", {C::Source, C::Time, C::Event, C::Destination, C::Detector}),
            -1,
            {}};
        at(AlertGrouping::Destination) = {
            QStringLiteral("目的地址"),
            Columns("子网", {C::Destination, C::Time, C::Event, C::Source, C::Detector}),
            -1,
            {}};
        at(AlertGrouping::Service) = {
            QStringLiteral("服务类型"), common, -1,
            Words({"Www",    "Cgi",    "Ftp",  "Telnet", "Pop",      "Netbios",   "Ssh",   "Smtp",
                   "Imap",   "Dns",    "Tftp", "Finger", "Kerberos", "Linuxconf", "Ldap",  "Sunrpc",
                   "Rsh",    "Rlogin", "Sql",  "Lpd",    "Irc",      "Identd",    "Rsync", "Snmp",
                   "Radius", "Samba",  "Cvs",  "Dhcp",   "News",     "Misc"})};
        at(AlertGrouping::EventName) = {
            QStringLiteral("事件名称"),
            Columns("事件", {C::Time, C::Event, C::Source, C::Destination, C::Detector}),
            2,
            {}};
        at(AlertGrouping::Detector) = {
            QStringLiteral("探测器地址"),
            Columns("探测器", {C::Time, C::Event, C::Source, C::Destination, C::Detector}),
            5,
            {}};
        at(AlertGrouping::Technique) = {
            QStringLiteral("技术手段"), common, -1,
            Words({"扫描探测攻击", "CGI攻击", "溢出攻击", "暴力猜解攻击", "资源消耗攻击",
                   "畸形攻击", "木马攻击", "其它攻击"})};
        at(AlertGrouping::AttackClass) = {
            QStringLiteral("攻击方式"), common, -1,
            Words({"拒绝服务类攻击", "获取权限类攻击", "信息收集类攻击", "可疑网络活动类",
                   "网络监控类功能"})};
        at(AlertGrouping::Popularity) = {QStringLiteral("流行程度"), common, -1,
                                         Words({"非常流行", "中等流行", "普通流行"})};
        at(AlertGrouping::Custom) = {QStringLiteral("自定义事件"), common, -1, {}};
        at(AlertGrouping::Intranet) = {QStringLiteral("内网事件"), common, -1, {}};
        at(AlertGrouping::IntranetSource) = {QStringLiteral("内网攻击发生源地址"), common, -1, {}};
        return s;
    }();
    return shapes;
}

} // namespace

// Any number outside 0 to kAlertGroupingCount - 1, negative ones included, gives nothing rather
// than an out-of-range enum.
std::optional<AlertGrouping> AlertGroupingOf(int number) {
    if (number < 0 || number >= kAlertGroupingCount)
        return std::nullopt;
    return AlertGrouping(number);
}

const AlertGroupingShape& ShapeOf(AlertGrouping grouping) {
    return AllShapes()[size_t(grouping)];
}

QString CaptionOf(AlertGrouping grouping) {
    return QStringLiteral("日志信息::分类方式::") + ShapeOf(grouping).name;
}

QString LockSuffix() {
    return QStringLiteral("--锁定中（画面停止更新）");
}

FixedGroupChoice ChooseFixedGroup(AlertGrouping grouping, quint32 groups) {
    FixedGroupChoice c;
    switch (grouping) {
    case AlertGrouping::Severity: {
        const Severity v = AlertGroups::SeverityOf(groups);
        // High gives 0 and Medium 1; every other severity gives 2, but Unknown leaves cut false.
        c.group = v == Severity::High ? 0 : v == Severity::Medium ? 1 : 2;
        c.cut = v != Severity::Unknown;
        break;
    }
    case AlertGrouping::Service: {
        // The code is masked to index the table and also checked below 32: code 40 masks to 8 and
        // finds a group, yet fails the range check, so it falls back to group 0 without cut; code
        // 0 or 17 finds -1 and falls back the same way.
        const int g = kServiceGroup[AlertGroups::ServiceCode(groups) & 0x1F];
        const bool known = AlertGroups::ServiceCode(groups) < 32 && g >= 0;
        c.group = known ? g : 0;
        c.cut = known;
        break;
    }
    case AlertGrouping::Technique:
        for (const TechniqueBit& t : kTechniques) {
            if (groups & t.bit) {
                // A group already chosen moves to alsoCut: with bits 0x80 and 0x1000 set, group 1
                // is chosen, then replaced by 6, and alsoCut holds 1.
                if (c.cut)
                    c.alsoCut.append(c.group);
                c.group = t.group;
                c.cut = true;
            }
        }
        break;
    case AlertGrouping::AttackClass: {
        const quint32 v = groups & AlertGroups::AttackClassMask;
        // Only 0x10 through 0x50 count; 0x30 divides to 3 and gives group 2, while 0 leaves group
        // 0 without cut.
        const bool known = v >= 0x10 && v <= 0x50;
        c.group = known ? int(v / 0x10) - 1 : 0;
        c.cut = known;
        break;
    }
    case AlertGrouping::Popularity: {
        const quint32 v = groups & AlertGroups::PopularityMask;
        // 0xC gives 0 and 0x8 gives 1; any other nonzero masked value gives 2 with cut, and zero
        // gives 2 without it.
        c.group = v == 0xC ? 0 : v == 0x8 ? 1 : 2;
        c.cut = v != 0;
        break;
    }
    // Groupings without fixed groups keep the default choice.
    default:
        break;
    }
    return c;
}

} // namespace lk
