/*
 * Checks GBK conversion both ways, including a character whose second byte is ASCII "@", and a
 * bounded conversion that cuts the text to a byte limit without splitting a two-byte character.
 */
#include "public/GbkText.h"

#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("入侵侦测系统");
const QByteArray kTitleGbk = QByteArray::fromHex("c8ebc7d6d5ecb2e2cfb5cdb3");

TEST(GbkText, RoundTrip) {
    EXPECT_EQ(lk::ToGbk(kTitle), kTitleGbk);
    EXPECT_EQ(lk::FromGbk(kTitleGbk), kTitle);
    const QString mixed = QStringLiteral("规则 rule-80001: <丂>");
    EXPECT_EQ(lk::FromGbk(lk::ToGbk(mixed)), mixed);
    EXPECT_EQ(lk::ToGbk(QStringLiteral("丂")), QByteArray("\x81\x40"));
}

// The title is 6 two-byte characters, 12 bytes in all. With max 5 only 4 bytes fit, because the
// third character would need bytes 5 and 6. Limits of 1, 0 or less give nothing. For "a入b", max 2
// keeps only "a" and max 3 adds "入".
TEST(GbkText, BoundedCopyNeverSplitsACharacter) {
    const struct {
        QString text;
        qsizetype max;
        QByteArray expected;
    } cases[] = {
        {kTitle, 100, kTitleGbk},
        {kTitle, 12, kTitleGbk},
        {kTitle, 5, kTitleGbk.first(4)},
        {kTitle, 1, {}},
        {kTitle, 0, {}},
        {kTitle, -3, {}},
        {QStringLiteral("a入b"), 2, "a"},
        {QStringLiteral("a入b"), 3, "a\xc8\xeb"},
        {QStringLiteral("a入b"), 4,
         "a\xc8\xeb"
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " max " + std::to_string(c.max));
        EXPECT_EQ(lk::ToGbkBounded(c.text, c.max), c.expected);
    }
    // A lead byte with nothing after it is not a whole character.
    EXPECT_EQ(lk::GbkPrefixLength("ab\xc8", 10), 2);
}

} // namespace
