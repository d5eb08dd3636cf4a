/*
 * Checks the fixed tables of MessageCatalog and the two lookups over them. LookupText maps a code
 * to its text and LookupCode maps a text back to its code. Both are given a table and an entry
 * count, and both return the first match. The first test pins each table's size and last code. The
 * other two trace hits, misses and the value each returns on a miss.
 */
#include "messaging/MessageCatalog.h"

#include <gtest/gtest.h>
#include <set>

using namespace lk;
using namespace lk::MessageCatalog;

// Checking both the size and the last code means an entry added before a table's closing entry
// fails here.
TEST(MessageCatalog, TablesHaveTheirCountsAndSentinels) {
    struct Case {
        std::span<const CodedText> table;
        size_t count;
        quint32 lastCode;
    };
    // ResponseActionNames ends at 65536, not the 65535 most tables end with. SeverityNames and
    // ObjectTypeNames end at real small codes.
    const Case cases[] = {
        {ProtocolErrorTexts, 9, 65535},  {ObjectTypeNames, 15, 0},
        {ConsoleMessages, 59, 65535},    {PlatformNames, 10, 65535},
        {DetectorKindNames, 7, 65535},   {SeverityNames, 4, 3},
        {ResponseActionNames, 8, 65536},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.table.size(), c.count);
        EXPECT_EQ(c.table.back().code, c.lastCode);
    }
    EXPECT_EQ(DetectorColumns.size(), 10u);
    EXPECT_EQ(SystemLogColumns.size(), 7u);
    EXPECT_EQ(BriefLogColumns.size(), 3u);
    EXPECT_EQ(TrafficColumns.size(), 11u);
    EXPECT_EQ(NameValueColumns.size(), 2u);
    EXPECT_EQ(EventDetailFields.size(), 14u);
    EXPECT_EQ(LinkStateNames.size(), 2u);
    EXPECT_EQ(DetectorProgramPaths.size(), 4u);
    EXPECT_EQ(HeaderFieldNames.size(), 9u);
    // Console messages 0..57 are dense and in order.
    for (quint32 i = 0; i < 58; ++i)
        EXPECT_EQ(ConsoleMessages[i].code, i);
}

// Only the first count entries are searched, and "-" comes back on a miss. Code 58 is absent
// because index 58 holds 65535. ObjectTypeNames code 0 also gives "-", even though its last entry
// has code 0.
TEST(MessageCatalog, LookupTextFirstMatchOrDash) {
    struct Case {
        std::span<const CodedText> table;
        quint32 count, code;
        const char* expected;
    };
    const Case cases[] = {
        {ConsoleMessages, 59, 16, "读取注册表错误"},
        {ConsoleMessages, 59, 58, "-"},
        {ConsoleMessages, 59, 44, "检查新规则......error\n请重新生成"},
        {ConsoleMessages, 59, 48, " 对应MAC地址发生了改变"},
        {ObjectTypeNames, 15, 0, "-"},
        {ObjectTypeNames, 15, 3, "-"},
        {ObjectTypeNames, 15, 16, "内网探测器"},
        {ProtocolErrorTexts, 9, 65535, "Reserved"},
        {PlatformNames, 10, 11, "*BSD"},
        {DetectorKindNames, 7, 5, "防火墙适配器  (*BSD)"},
        {ResponseActionNames, 8, 65536, "TCP连接切断"},
        // A count shorter than the table hides the entries behind it.
        {ConsoleMessages, 3, 16, "-"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LookupText(c.table, c.count, c.code), c.expected) << c.code;
}

// The comparison is exact: "winxp" or a trailing space misses, as does null, and each miss gives
// 0xFFFF. "-" gives 47, the first console entry with that text.
TEST(MessageCatalog, LookupCodeFirstMatchCaseSensitive) {
    struct Case {
        std::span<const CodedText> table;
        quint32 count;
        const char* text;
        quint32 expected;
    };
    const Case cases[] = {
        {PlatformNames, 10, "*BSD", 7},
        {PlatformNames, 10, "WinXP", 5},
        {PlatformNames, 10, "winxp", 0xFFFF},
        {PlatformNames, 10, "WinXP ", 0xFFFF},
        {PlatformNames, 10, nullptr, 0xFFFF},
        {ObjectTypeNames, 15, "主机防火墙", 12},
        {ObjectTypeNames, 15, "文件保护系统", 13},
        {ConsoleMessages, 59, "-", 47},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupCode(c.table, c.count, c.text), c.expected) << (c.text ? c.text : "null");
}
