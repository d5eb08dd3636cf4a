/*
 * Holds the console's fixed code-and-text tables and text lists, with linear lookups both ways.
 * LookupText and LookupCode scan at most the caller's count, clamped to the table size, and return
 * the first match or a default. Text and its shorthands search a whole table and turn the UTF-8
 * result into a QString.
 */
#include "messaging/MessageCatalog.h"

#include <algorithm>
#include <cstring>

namespace lk::MessageCatalog {

// Codes 0 to 7 happen to equal positions here, but lookups compare codes, not positions.
const CodedText ProtocolErrorTexts[9] = {
    {0, "not find match message, call default msgproc"},
    {1, "register fail, reduplicate message"},
    {2, "message length too long"},
    {3, "bad message: no end flag"},
    {4, "bad message: length zero"},
    {5, "bad message: more than max message items"},
    {6, "encode buffer too small"},
    {7, "unknown object"},
    {65535, "Reserved"},
};

// Codes 12 and 14 share one text, as do 13 and 15, so LookupCode gives 12 and 13 for those texts;
// code 0 carries the default text.
const CodedText ObjectTypeNames[15] = {
    {8, "上级控制器"},    {1, "网络探测器"},    {4, "防火墙适配器"},
    {9, "扫描器"},        {2, "IDS通道"},       {5, "告警服务器"},
    {6, "中央控制台"},    {7, "日志分析系统"},  {11, "IIS保护器"},
    {12, "主机防火墙"},   {13, "文件保护系统"}, {14, "主机防火墙"},
    {15, "文件保护系统"}, {16, "内网探测器"},   {0, "-"},
};

const CodedText SeverityNames[4] = {{0, "保留"}, {1, "轻微"}, {2, "普通"}, {3, "严重"}};

// Codes 7 and 11 share one text, so a reverse lookup gives 7.
const CodedText PlatformNames[10] = {
    {1, "保留"},  {2, "WinNT4"}, {3, "Win2k"},   {4, "Win9x"}, {5, "WinXP"},
    {6, "Linux"}, {7, "*BSD"},   {8, "Solaris"}, {11, "*BSD"}, {65535, "-"},
};

// The codes are those of DetectorKinds below; 65535 maps to the default text.
const CodedText DetectorKindNames[7] = {
    {1, "网络探测器    (*BSD)"},
    {2, "网络探测器    (Win2k)"},
    {3, "上级控制器    (Win2k)"},
    {5, "防火墙适配器  (*BSD)"},
    {6, "防火墙适配器  (Win2k)"},
    {7, "内网探测器    (Win2k)"},
    {65535, "-"},
};

// Each entry is code, object type, platform: {3, 8, 3} makes kind 3 object type 8 (an
// ObjectTypeNames code) on platform 3 (a PlatformNames code); kind 4 is absent, as in
// DetectorKindNames.
const DetectorKind DetectorKinds[6] = {
    {1, 1, 7}, {2, 1, 3}, {3, 8, 3}, {5, 4, 7}, {6, 4, 3}, {7, 16, 3},
};

// Every code but 0 is a single bit, from 1 up to 65536.
const CodedText ResponseActionNames[8] = {
    {0, "-"},          {1, "记录到数据库"}, {2, "记录到XML"},      {4, "防火墙阻断"},
    {32, "EMail通知"}, {256, "用户自定义"}, {512, "输出到打印机"}, {65536, "TCP连接切断"},
};

// Codes 0 to 57 run in order, plus 65535; 5 and 6 repeat the protocol error texts of the same
// codes, and 47 and 65535 carry the default text, so Message cannot tell them from an unknown
// code.
const CodedText ConsoleMessages[59] = {
    {0, "连接TOI成功"},
    {1, "连接TOI失败"},
    {2, "TOI连接断开"},
    {3, "TOI注册成功"},
    {4, "TOI注册失败"},
    {5, "bad message: more than max message items"},
    {6, "encode buffer too small"},
    {7, "探测器信息"},
    {8, "等待探测器响应..."},
    {9, "超时，探测器未响应"},
    {10, "装载 ISAPI 处理程序失败"},
    {11, "断开"},
    {12, "探测器连接中断"},
    {13, "探测器连接到控制台"},
    {14, "按帮助按钮获得信息"},
    {15, "退出控制台"},
    {16, "读取注册表错误"},
    {17, "已经存在相同的探测器"},
    {18, "探测器IP地址输入错误"},
    {19, "需要选定探测器类型"},
    {20, "确认执行该操作?"},
    {21, "打开文件错误"},
    {22, "文件传输中发生错误"},
    {23, "文件传送完毕"},
    {24, "文件传送中......"},
    {25, "确定"},
    {26, "准备传输文件"},
    {27, "停止"},
    {28, "传输中断"},
    {29, "请重新启动探测器所在服务器"},
    {30, "配置失败,请稍后再试"},
    {31, "内存空间不足"},
    {32, "规则文件错误"},
    {33, "读取配置文件失败"},
    {34, "主控制台"},
    {35, "辅控制台"},
    {36, "锁定画面"},
    {37, "解码头部错误"},
    {38, "检查新规则......"},
    {39, "备份旧规则......"},
    {40, "上载新规则......"},
    {41, "加载新规则到探测器......"},
    {42, "规则升级完毕"},
    {43, "规则升级被用户终止"},
    {44, "检查新规则......error\n请重新生成"},
    {45, "加载规则过程中出现错误，请稍后再试"},
    {46, "超时, 重试"},
    {47, "-"},
    {48, " 对应MAC地址发生了改变"},
    {49, "是否更新IP和MAC对应关系?"},
    {50, "旧的MAC地址:"},
    {51, "新的MAC地址:"},
    {52, "确定删除该探测器?"},
    {53, "必须指定SESSION时间"},
    {54, "必须指定SESSION目的IP地址"},
    {55, "发送TCP SESSION信息时发生错误,请稍后再试"},
    {56, "发送TCP SESSION信息完毕"},
    {57, "TCP SESSION还未结束,请稍后再试"},
    {65535, "-"},
};

namespace {
const char* const kDetectorColumns[] = {
    "探测器", "类型",   "平台",    "规则版本", "模版名称(最后升级日期)",
    "状态",   "CPU(%)", "内存(%)", "硬盘(MB)", "信息"};
const char* const kSystemLogColumns[] = {"时间", "事件", "探测器", "来源", "目的", "信息", "ID"};
const char* const kBriefLogColumns[] = {"时间", "探测器", "事件"};
const char* const kTrafficColumns[] = {"探测器", "每秒报文", "共报文", "TCP", "UDP", "ICMP",
                                       "IGMP",   "ARP",      "IPv6",   "IPX", "其它"};
const char* const kNameValueColumns[] = {"名称", "数值"};
const char* const kEventDetailFields[] = {
    "探测器地址",    "探测器类型",      "发生时间",     "事件编号",     "危险程度",
    "源IP地址+端口", "目的IP地址+端口", "简要描述",     "原始信息长度", "原始数据",
    "源MAC地址",     "目的MAC地址",     "持续发生次数", "完成动作"};
const char* const kLinkStateNames[] = {"正常", "断开"};
const char* const kDetectorProgramPaths[] = {"/usr/local/corvane/bin/quern", "/firewall/bin/sievd",
                                             "/usr/local/corvane/bin/kindr",
                                             "/usr/local/corvane/bin/linkd"};
const char* const kHeaderFieldNames[] = {"version", "type", "msgid", "sip", "sobj",
                                         "dip",     "dobj", "size",  "data"};
} // namespace

// Each span takes its length from its array, so adding an entry needs no count elsewhere.
const std::span<const char* const> DetectorColumns{kDetectorColumns};
const std::span<const char* const> SystemLogColumns{kSystemLogColumns};
const std::span<const char* const> BriefLogColumns{kBriefLogColumns};
const std::span<const char* const> TrafficColumns{kTrafficColumns};
const std::span<const char* const> NameValueColumns{kNameValueColumns};
const std::span<const char* const> EventDetailFields{kEventDetailFields};
const std::span<const char* const> LinkStateNames{kLinkStateNames};
const std::span<const char* const> DetectorProgramPaths{kDetectorProgramPaths};
const std::span<const char* const> HeaderFieldNames{kHeaderFieldNames};

const char* LookupText(std::span<const CodedText> table, quint32 count, quint32 code) {
    // The count is the caller's limit; it never reaches past the table here.
    const size_t n = std::min<size_t>(count, table.size());
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code)
            return table[i].text;
    return kDefaultText;
}

quint32 LookupCode(std::span<const CodedText> table, quint32 count, const char* text) {
    if (!text)
        return kNoCode;
    const size_t n = std::min<size_t>(count, table.size());
    // With repeated texts the earlier entry wins: LookupCode(ConsoleMessages, 59, "-") returns 47,
    // not 65535.
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(table[i].text, text) == 0)
            return table[i].code;
    return kNoCode;
}

QString Text(std::span<const CodedText> table, quint32 code) {
    // The table's own size is the count, so every entry is searched.
    return QString::fromUtf8(LookupText(table, quint32(table.size()), code));
}

QString Message(quint32 code) {
    // Message(3) returns the text for code 3; any code above 57 other than 65535 returns "-".
    return Text(ConsoleMessages, code);
}
QString ObjectTypeName(int objectType) {
    return Text(ObjectTypeNames, quint32(objectType));
}
QString PlatformName(int platform) {
    return Text(PlatformNames, quint32(platform));
}

} // namespace lk::MessageCatalog
