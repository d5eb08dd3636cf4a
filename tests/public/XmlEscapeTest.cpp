/*
 * Both escapers work in place, one on QString and one on bytes. Each replaces only <, >, & and ",
 * leaves the apostrophe alone, and escapes "&" even when it already starts an entity.
 */
#include "public/XmlEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlEscape, ReplacesTheFourCharactersOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"it's", "it's"},
        {"&amp;", "&amp;amp;"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"入侵<侦测>", "入侵&lt;侦测&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        QString wide = QString::fromUtf8(c.in);
        lk::EscapeXmlWide(wide);
        EXPECT_EQ(wide, QString::fromUtf8(c.out));

        QByteArray bytes(c.in);
        lk::EscapeXmlText(bytes);
        EXPECT_EQ(bytes, QByteArray(c.out));
    }
}

// Bytes above 0x7F pass through unchanged, and so does the ASCII "@" trail byte of a GBK
// character.
TEST(XmlEscape, EightBitTextKeepsHighBytes) {
    QByteArray gbk("\xc8\xeb<\x81\x40>");
    lk::EscapeXmlText(gbk);
    EXPECT_EQ(gbk, QByteArray("\xc8\xeb&lt;\x81\x40&gt;"));
}

} // namespace
