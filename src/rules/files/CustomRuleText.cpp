/*
 * Builds the rule-language texts of operator-added rules and the enciphered form a rule file
 * stores. CustomRuleText joins the action, protocol, source address and port, "> ", destination
 * address and port, and the options from small helpers. CustomRuleTexts decides how many content
 * variants a signature produces. EncipherRuleText pads the text and enciphers it with DES before
 * Base64 encoding. RuleIdsFree and MakeAddedRule let callers place new entries in an id range
 * without overwriting existing rules.
 */
#include "rules/files/CustomRuleText.h"

#include "public/Base64.h"
#include "public/DES.h"
#include "public/GbkText.h"

#include <algorithm>

namespace lk {

namespace {

constexpr qsizetype kRuleTextBytes = 4095; // the text and its zero byte fill 4096

// Tcp, and any value outside the listed cases, give "tcp ".
QByteArray ProtocolText(RuleProtocol protocol) {
    switch (protocol) {
    case RuleProtocol::Udp:
        return "udp ";
    case RuleProtocol::Icmp:
        return "icmp ";
    case RuleProtocol::Tcp:
        break;
    }
    return "tcp ";
}

QByteArray AddressText(const QString& address, const QString& mask) {
    if (address == u"0.0.0.0")
        return "any ";
    return ToGbk(address) + '/' + ToGbk(mask) + ' ';
}

QByteArray PortText(quint16 port) {
    // Port 0 stands for any port.
    return port == 0 ? QByteArray("any ") : QByteArray::number(port) + ' ';
}

QByteArray Options(const std::optional<QByteArray>& content) {
    if (!content)
        return " (msg:\"Custom\";)";
    // The content bytes are inserted as given, between the quotes.
    return " (msg:\"Custom\"; content: \"" + *content + "\", nocase; )";
}

QByteArray KeywordPort(KeywordProtocol protocol) {
    switch (protocol) {
    case KeywordProtocol::MailReceive:
        return "25";
    case KeywordProtocol::MailSend:
        return "110";
    case KeywordProtocol::Http:
        return "80";
    case KeywordProtocol::Ftp:
        return "21";
    case KeywordProtocol::Any:
        break;
    }
    // Any, and any value outside the listed cases, give "any".
    return "any";
}

bool IsPlainTextPort(quint16 port) {
    return port == 80 || port == 25 || port == 110;
}

} // namespace

QByteArray CustomRuleText(const CustomRuleFields& fields,
                          const std::optional<QByteArray>& content) {
    // With default fields, destination port 80 and no content, this gives "alert tcp any any > any
    // 80  (msg:\"Custom\";)", with two blanks before the parenthesis.
    return "alert " + ProtocolText(fields.protocol) +
           AddressText(fields.sourceAddress, fields.sourceMask) + PortText(fields.sourcePort) +
           "> " + AddressText(fields.destinationAddress, fields.destinationMask) +
           PortText(fields.destinationPort) + Options(content);
}

QList<QByteArray> CustomRuleTexts(const CustomRuleFields& fields) {
    const QString& s = fields.signature;
    if (s.isEmpty())
        return {CustomRuleText(fields, std::nullopt)};
    const QByteArray gbk = ToGbk(s);
    // A hexadecimal signature is wrapped in bars and yields exactly one text, whatever the port.
    if (fields.hexadecimal)
        return {CustomRuleText(fields, '|' + gbk + '|')};
    if (!IsPlainTextPort(fields.destinationPort))
        return {CustomRuleText(fields, gbk)};
    // For an ASCII-only signature, the GBK and UTF-8 bytes match, so the first two texts are
    // equal.
    return {CustomRuleText(fields, gbk), CustomRuleText(fields, s.toUtf8()),
            CustomRuleText(fields, Base64Encode(gbk))};
}

QByteArray UrlRuleText(const QString& url) {
    // The double blank and the fixed port 80 are part of the URL rule text as written.
    return "alert tcp any  any <> any 80" + Options(ToGbk(url));
}

QByteArray KeywordRuleText(KeywordProtocol protocol, const QString& keyword) {
    return "alert tcp any/32  any <> any/32 " + KeywordPort(protocol) + Options(ToGbk(keyword));
}

QByteArray CustomRuleMsg(const QString& eventName, const QString& signature) {
    return ToGbk(eventName + u'_' + signature);
}

QByteArray FilterRuleMsg(const QString& urlOrKeyword) {
    return ToGbk(QStringLiteral("URL_") + urlOrKeyword);
}

QByteArray EncipherRuleText(QByteArrayView text, QByteArrayView key) {
    const DES des(key);
    // The zero byte is counted in the length. A 10-byte text gives length 11, padded to 16. Any
    // text of 4095 bytes or more gives length 4096, which is already a whole number of 8-byte
    // blocks.
    const qsizetype length = std::min(text.size(), kRuleTextBytes) + 1;
    const qsizetype padded = (length + DES::kBlockSize - 1) / DES::kBlockSize * DES::kBlockSize;
    QByteArray block(padded, '\0');
    // Only the text is copied; the zero fill of the block supplies the terminator and the padding.
    std::copy_n(text.data(), length - 1, block.data());
    return Base64Encode(des.EncryptEcb(block));
}

bool RuleIdsFree(const RuleMap& map, quint32 first, int count, const RuleIdRange& range) {
    // Contains(first) ensures first <= last, so the subtraction cannot wrap. In range 80000–85000,
    // first 84999 with count 3 leaves 1 < 2 and fails.
    if (count <= 0 || !range.Contains(first) || range.last - first < quint32(count - 1))
        return false;
    auto it = map.lower_bound(first);
    // lower_bound finds the lowest existing id >= first. The block is free if no such id exists or
    // it lies past the last id needed, and that last id is at most range.last, so it cannot
    // overflow.
    return it == map.end() || it->first > first + quint32(count - 1);
}

RuleEntry MakeAddedRule(const AddedRuleKind& kind, quint32 id, QByteArray text, QByteArray msg) {
    // Every added rule shares kAddedRuleGroup and starts active; only the action comes from the
    // kind.
    RuleEntry rule;
    rule.id = id;
    rule.group = kAddedRuleGroup;
    rule.action = kind.action;
    rule.text = std::move(text);
    rule.msg = std::move(msg);
    rule.active = true;
    return rule;
}

} // namespace lk
