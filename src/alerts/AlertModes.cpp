#include "alerts/AlertModes.h"

#include "alerts/AlertRecord.h"

#include <array>

namespace lk {

namespace {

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
constexpr TechniqueBit kTechniques[] = {
    {0x2000, 0}, {0x80, 1},  {0x100, 2},  {0x200, 3},
    {0x400, 4},  {0x800, 5}, {0x1000, 6}, {0x8000, 7},
};

const std::array<AlertModeShape, AlertMode::Count>& Shapes() {
    static const std::array<AlertModeShape, AlertMode::Count> shapes = [] {
        const QStringList common = Words({" ", "时间", "事件", "源", "目的", "探测器"});
        std::array<AlertModeShape, AlertMode::Count> s;
        s[0] = {QStringLiteral("危害程度"), common, -1, Words({"高风险", "普通风险", "低风险"})};
        s[1] = {QStringLiteral("时间"), common, -1, {}};
        s[2] = {QStringLiteral("源地址"),
                Words({"子网", "源", "时间", "事件", "目的", "探测器"}),
                -1,
                {}};
        s[3] = {QStringLiteral("目的地址"),
                Words({"子网", "目的", "时间", "事件", "源", "探测器"}),
                -1,
                {}};
        s[4] = {
            QStringLiteral("服务类型"), common, -1,
            Words({"Www",    "Cgi",    "Ftp",  "Telnet", "Pop",      "Netbios",   "Ssh",   "Smtp",
                   "Imap",   "Dns",    "Tftp", "Finger", "Kerberos", "Linuxconf", "Ldap",  "Sunrpc",
                   "Rsh",    "Rlogin", "Sql",  "Lpd",    "Irc",      "Identd",    "Rsync", "Snmp",
                   "Radius", "Samba",  "Cvs",  "Dhcp",   "News",     "Misc"})};
        s[5] = {QStringLiteral("事件名称"),
                Words({"事件", "时间", "事件", "源", "目的", "探测器"}),
                2,
                {}};
        s[6] = {QStringLiteral("探测器地址"),
                Words({"探测器", "时间", "事件", "源", "目的", "探测器"}),
                5,
                {}};
        s[7] = {QStringLiteral("技术手段"), common, -1,
                Words({"扫描探测攻击", "CGI攻击", "溢出攻击", "暴力猜解攻击", "资源消耗攻击",
                       "畸形攻击", "木马攻击", "其它攻击"})};
        s[8] = {QStringLiteral("攻击方式"), common, -1,
                Words({"拒绝服务类攻击", "获取权限类攻击", "信息收集类攻击", "可疑网络活动类",
                       "网络监控类功能"})};
        s[9] = {QStringLiteral("流行程度"), common, -1,
                Words({"非常流行", "中等流行", "普通流行"})};
        s[10] = {QStringLiteral("自定义事件"), common, -1, {}};
        s[11] = {QStringLiteral("内网事件"), common, -1, {}};
        s[12] = {QStringLiteral("内网攻击发生源地址"), common, -1, {}};
        return s;
    }();
    return shapes;
}

} // namespace

const AlertModeShape& ShapeOfMode(int mode) {
    return Shapes()[size_t(mode >= 0 && mode < AlertMode::Count ? mode : 0)];
}

const QStringList& HiddenColumnTitles() {
    static const QStringList titles = {QStringLiteral("id"), QStringLiteral("type"),
                                       QStringLiteral("group"), QStringLiteral("ruleid")};
    return titles;
}

QString CaptionOfMode(int mode) {
    return QStringLiteral("日志信息::分类方式::") + ShapeOfMode(mode).name;
}

QString LockSuffix() {
    return QStringLiteral("--锁定中（画面停止更新）");
}

FixedGroupChoice ChooseFixedGroup(int mode, quint32 groups) {
    FixedGroupChoice c;
    switch (mode) {
    case AlertMode::Severity: {
        const quint32 v = AlertGroups::Severity(groups);
        c.group = v == 3 ? 0 : v == 2 ? 1 : 2;
        c.cut = v != 0;
        break;
    }
    case AlertMode::Service: {
        const int g = kServiceGroup[AlertGroups::ServiceCode(groups) & 0x1F];
        const bool known = AlertGroups::ServiceCode(groups) < 32 && g >= 0;
        c.group = known ? g : 0;
        c.cut = known;
        break;
    }
    case AlertMode::Technique:
        for (const TechniqueBit& t : kTechniques) {
            if (groups & t.bit) {
                if (c.cut)
                    c.alsoCut.append(c.group);
                c.group = t.group;
                c.cut = true;
            }
        }
        break;
    case AlertMode::AttackClass: {
        const quint32 v = groups & AlertGroups::AttackClassMask;
        const bool known = v >= 0x10 && v <= 0x50;
        c.group = known ? int(v / 0x10) - 1 : 0;
        c.cut = known;
        break;
    }
    case AlertMode::Popularity: {
        const quint32 v = groups & AlertGroups::PopularityMask;
        c.group = v == 0xC ? 0 : v == 0x8 ? 1 : 2;
        c.cut = v != 0;
        break;
    }
    default:
        break;
    }
    return c;
}

} // namespace lk
