/*
 * Tests the leading-integer readers and the case-blind comparison, for byte and UTF-16 text alike.
 */
#include "public/TextUtil.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// Blanks before an optional sign are skipped, then digits are read until the first non-digit. A
// sign followed by a blank, or no digits at all, gives 0. Values wrap modulo 2^32, so "4294967297"
// gives 1. Negatives come out as two's complement: "-5" is 0xFFFFFFFB, which LeadingInt32 returns
// as -5.
TEST(TextUtil, LeadingInteger) {
    const struct {
        const char* text;
        quint32 value;
    } cases[] = {
        {"123", 123u},      {"  \t-5x", quint32(-5)},
        {"+7", 7u},         {"12 34", 12u},
        {"007", 7u},        {"abc", 0u},
        {"", 0u},           {"-", 0u},
        {"- 3", 0u},        {"4294967295", 4294967295u},
        {"4294967296", 0u}, // modulo 2^32
        {"4294967297", 1u}, {"-2147483648", 0x80000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lk::LeadingUInt32(QByteArrayView(c.text)), c.value);
        EXPECT_EQ(lk::LeadingUInt32(QString::fromLatin1(c.text)), c.value);
        EXPECT_EQ(lk::LeadingInt32(QByteArrayView(c.text)), qint32(c.value));
    }
    // Digits outside ASCII are not digits.
    EXPECT_EQ(lk::LeadingUInt32(u"１2"), 0u);
}

// Only ASCII letters are folded. "[" (0x5B) and "{" (0x7B) differ by 0x20 but are not letters, and
// the bytes 0xC8 and 0xE8 are compared exactly. Texts of different length are never the same.
TEST(TextUtil, SameTextIgnoresLetterCaseOnly) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"rule", "RULE", true},
        {"Id", "iD", true},
        {"rule", "rules", false},
        {"", "", true},
        {"a", "", false},
        {"[", "{", false}, // differ by 0x20 but not letters
        {"\xc8\xeb", "\xc8\xeb", true},
        {"\xc8\xeb", "\xe8\xeb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(lk::SameText(QByteArrayView(c.a), QByteArrayView(c.b)), c.same);
    }
    EXPECT_TRUE(lk::SameText(u"AgentItem", u"agentitem"));
    EXPECT_FALSE(lk::SameText(u"agentitem", u"agentitem2"));
}

} // namespace
