/*
 * Tests the builders of custom, URL and keyword rule texts, the event names, the DES encipherment
 * of rule text and the check for free rule ids. A parameterised suite passes CustomRuleFields,
 * made by the small helpers below, to CustomRuleTexts and compares the whole returned list.
 * Separate tests cover a multibyte signature, padding to whole blocks and the id ranges.
 */
#include "rules/files/CustomRuleText.h"
#include "public/Base64.h"
#include "public/DES.h"
#include "public/GbkText.h"

#include <gtest/gtest.h>

using namespace lk;

namespace {

// Only the destination is set here, so the expected texts show the source as "any any". The
// protocol is left at its default, which renders as tcp.
CustomRuleFields ToNet(quint16 port, const QString& signature = {}, bool hex = false) {
    CustomRuleFields f;
    f.destinationAddress = "10.0.0.0";
    f.destinationMask = "24";
    f.destinationPort = port;
    f.signature = signature;
    f.hexadecimal = hex;
    return f;
}

// name becomes the test's suffix through the lambda that ends the instantiation. texts is the
// exact expected list, so both its count and its order are checked.
struct TextCase {
    const char* name;
    CustomRuleFields fields;
    QList<QByteArray> texts;
};

class CustomTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(CustomTexts, AreBuiltPieceByPiece) {
    EXPECT_EQ(CustomRuleTexts(GetParam().fields), GetParam().texts);
}

CustomRuleFields FullySet() {
    CustomRuleFields f = ToNet(8080, "abc");
    f.sourceAddress = "192.168.1.7";
    f.sourceMask = "16";
    f.sourcePort = 1024;
    f.protocol = RuleProtocol::Udp;
    return f;
}

// The destination is left unset as well, so both sides render as "any any".
CustomRuleFields Icmp() {
    CustomRuleFields f;
    f.protocol = RuleProtocol::Icmp;
    return f;
}

// Without a signature the content clause is dropped entirely. A plain signature to port 80 yields
// three texts, the last holding "R0VU", the Base64 of "GET". A hex signature is wrapped in pipes
// and yields one text, and port 81 also yields one. Every text has two spaces before "(".
INSTANTIATE_TEST_SUITE_P(
    Examples, CustomTexts,
    ::testing::Values(
        TextCase{
            "NoSignature", ToNet(80), {"alert tcp any any > 10.0.0.0/24 80  (msg:\"Custom\";)"}},
        TextCase{
            "PlainSignatureToPort80MakesThree",
            ToNet(80, "GET"),
            {"alert tcp any any > 10.0.0.0/24 80  (msg:\"Custom\"; content: \"GET\", nocase; )",
             "alert tcp any any > 10.0.0.0/24 80  (msg:\"Custom\"; content: \"GET\", nocase; )",
             "alert tcp any any > 10.0.0.0/24 80  (msg:\"Custom\"; content: \"R0VU\", nocase; )"}},
        TextCase{"HexSignatureMakesOne",
                 ToNet(80, "47 45 54", true),
                 {"alert tcp any any > 10.0.0.0/24 80  (msg:\"Custom\"; content: \"|47 45 54|\", "
                  "nocase; )"}},
        TextCase{
            "Port81MakesOne",
            ToNet(81, "GET"),
            {"alert tcp any any > 10.0.0.0/24 81  (msg:\"Custom\"; content: \"GET\", nocase; )"}},
        TextCase{"AllFieldsSet",
                 FullySet(),
                 {"alert udp 192.168.1.7/16 1024 > 10.0.0.0/24 8080  (msg:\"Custom\"; content: "
                  "\"abc\", nocase; )"}},
        TextCase{"Icmp", Icmp(), {"alert icmp any any > any any  (msg:\"Custom\";)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ports 25 and 110 also yield three texts, as port 80 does. Per the test name, the order is GBK,
// then UTF-8, then Base64.
TEST(CustomTexts, ThreeRulesCarryGbkUtf8AndBase64OfTheSameSignature) {
    const QString signature = QStringLiteral("密码");
    for (quint16 port : {quint16(25), quint16(110)}) {
        const QList<QByteArray> texts = CustomRuleTexts(ToNet(port, signature));
        ASSERT_EQ(texts.size(), 3) << port;
        // Rebuilds the expected text around a content value, with the port written through
        // QByteArray::number.
        const auto withContent = [port](const QByteArray& c) {
            return "alert tcp any any > 10.0.0.0/24 " + QByteArray::number(port) +
                   "  (msg:\"Custom\"; content: \"" + c + "\", nocase; )";
        };
        EXPECT_EQ(texts[0], withContent("\xC3\xDC\xC2\xEB"));
        EXPECT_EQ(texts[1], withContent("\xE5\xAF\x86\xE7\xA0\x81"));
        EXPECT_EQ(texts[2], withContent("w9zC6w=="));
    }
}

// The URL rule is fixed to port 80 and uses the two-way "<>" operator. Keyword rules add /32 masks
// and take their port from the protocol, as the table below gives it; Any becomes "any".
TEST(FilterTexts, UrlAndKeywordRules) {
    EXPECT_EQ(UrlRuleText("www.example.com/x"),
              "alert tcp any  any <> any 80 (msg:\"Custom\"; content: \"www.example.com/x\", "
              "nocase; )");
    const struct {
        KeywordProtocol protocol;
        QByteArray port;
    } ports[] = {{KeywordProtocol::MailReceive, "25"},
                 {KeywordProtocol::MailSend, "110"},
                 {KeywordProtocol::Http, "80"},
                 {KeywordProtocol::Ftp, "21"},
                 {KeywordProtocol::Any, "any"}};
    for (const auto& c : ports)
        EXPECT_EQ(KeywordRuleText(c.protocol, "secret"),
                  "alert tcp any/32  any <> any/32 " + c.port +
                      " (msg:\"Custom\"; content: \"secret\", nocase; )");
}

TEST(FilterTexts, EventNames) {
    // The name and the signature are joined with an underscore and returned as GBK bytes. Filter
    // events take a "URL_" prefix.
    EXPECT_EQ(CustomRuleMsg(QStringLiteral("登录"), "GET"), ToGbk(QStringLiteral("登录_GET")));
    EXPECT_EQ(FilterRuleMsg("bad.site"), "URL_bad.site");
}

// The zero byte that ends the text counts towards the length that is padded.
TEST(EncipherRuleText, PadsTheTextAndItsZeroByteToWholeBlocks) {
    // Eight bytes, the DES key length. A shorter key is refused with invalid_argument.
    const QByteArray key = "Rb4!nX9s";
    const DES des(key);
    const struct {
        qsizetype textBytes;
        qsizetype cipherBytes;
    } cases[] = {{0, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}, {4095, 4096}, {5000, 4096}};
    for (const auto& c : cases) {
        const QByteArray text(c.textBytes, 'a');
        // EncipherRuleText returns Base64, so it is decoded before its size is checked.
        const QByteArray cipher = Base64Decode(EncipherRuleText(text, key));
        ASSERT_EQ(cipher.size(), c.cipherBytes) << c.textBytes;
        // The decrypted block is the text cut to 4095 bytes and then zero-filled. For example, 8
        // 'a' bytes are followed by 8 zeros.
        QByteArray expected = text.left(4095);
        expected.append(c.cipherBytes - expected.size(), '\0');
        EXPECT_EQ(des.DecryptEcb(cipher), expected) << c.textBytes;
    }
}

TEST(EncipherRuleText, KnownAnswers) {
    // Published DES-ECB vectors; the last block of the first case is the padding of zeros.
    EXPECT_EQ(EncipherRuleText("Now is the time for all ", QByteArray::fromHex("0123456789abcdef")),
              "P6QOiphNSBVqJxeHq4iD+Yk9UexLVjtT1dRP9yBoPQ0=");
    // An empty text still makes one block: the zero terminator padded to 8 bytes.
    EXPECT_EQ(Base64Decode(EncipherRuleText("", QByteArray::fromHex("0101010101010101"))).toHex(),
              "8ca64de9c1b123a7");
    EXPECT_EQ(Base64Decode(EncipherRuleText("", QByteArray::fromHex("8001010101010101"))).toHex(),
              "95a8d72813daa94d");
    EXPECT_THROW(EncipherRuleText("x", "short"), std::invalid_argument);
}

// Ids first to first+count-1 are free only when none is in the map and all lie inside the range.
// 84998 x2 reaches the taken 84999, and 84997 x3 does too. 79999 and 85001 are absent from the map
// yet refused, so they lie outside kCustomRules. The same holds for 90001 and 95001 in their
// ranges.
TEST(RuleIdsFree, StayInsideTheRangeAndOverwriteNothing) {
    RuleMap map;
    map[84999] = {};
    map[85000] = {};
    map[89000] = {};
    const struct {
        quint32 first;
        int count;
        RuleIdRange range;
        bool free;
    } cases[] = {
        {80001, 3, kCustomRules, true},         {84998, 1, kCustomRules, true},
        {84998, 2, kCustomRules, false},        {85000, 1, kCustomRules, false},
        {84997, 3, kCustomRules, false},        {85001, 1, kCustomRules, false},
        {90000, 1, kUrlFilterRules, true},      {90001, 1, kUrlFilterRules, false},
        {95001, 1, kKeywordFilterRules, false}, {79999, 1, kCustomRules, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuleIdsFree(map, c.first, c.count, c.range), c.free)
            << c.first << " x" << c.count;
}

} // namespace
