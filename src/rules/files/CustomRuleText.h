#pragma once
#include "rules/files/RuleTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace lk {

// The signature texts of the rules the operator writes (custom, URL filter and keyword filter
// rules) in the detector's rule language, and the form in which a rule file carries them.

enum class RuleProtocol { Tcp, Udp, Icmp };

// The fields of a custom rule that go into its signature text.
struct CustomRuleFields {
    QString sourceAddress = QStringLiteral("0.0.0.0");
    QString sourceMask = QStringLiteral("32");
    quint16 sourcePort = 0;
    QString destinationAddress = QStringLiteral("0.0.0.0");
    QString destinationMask = QStringLiteral("32");
    quint16 destinationPort = 0;
    RuleProtocol protocol = RuleProtocol::Tcp;
    QString signature;
    bool hexadecimal = false;
};

// The protocol choices of a keyword rule, in the order the dialog lists them.
enum class KeywordProtocol { MailReceive, MailSend, Http, Ftp, Any };

// One kind of rule the operator adds: where its ids come from and what it does.
struct AddedRuleKind {
    quint32 idBase; // the next id is the editor's NextRuleId(idBase) + 1
    RuleIdRange range;
    quint32 action;
};
inline constexpr quint32 kAddedRuleGroup = 0x5F0043D;
inline constexpr AddedRuleKind kCustomRuleKind{80000, kCustomRules, 0x20001};
inline constexpr AddedRuleKind kUrlRuleKind{85001, kUrlFilterRules, 0x30005};
inline constexpr AddedRuleKind kKeywordRuleKind{90001, kKeywordFilterRules, 0x30005};

// The text of one custom rule; no content means the short options without a content match.
QByteArray CustomRuleText(const CustomRuleFields& fields, const std::optional<QByteArray>& content);

// The texts a custom rule becomes: three (the signature as GBK, as UTF-8 and as Base64 of its
// GBK bytes) for a plain signature towards port 80, 25 or 110, otherwise one.
QList<QByteArray> CustomRuleTexts(const CustomRuleFields& fields);

QByteArray UrlRuleText(const QString& url);
QByteArray KeywordRuleText(KeywordProtocol protocol, const QString& keyword);

// The event names the rules are listed under.
QByteArray CustomRuleMsg(const QString& eventName, const QString& signature);
QByteArray FilterRuleMsg(const QString& urlOrKeyword);

// The text attribute of a rule: the text (cut to 4095 bytes) and its terminating zero byte,
// zero-padded to a multiple of 8 bytes, enciphered with DES in ECB mode under the 8-byte key,
// as Base64. Throws std::invalid_argument when the key is not 8 bytes.
QByteArray EncipherRuleText(QByteArrayView text, QByteArrayView key);

// True when `count` ids from `first` on all lie in `range` and none is in `map` yet: a rule
// added there neither overwrites another nor spills into the next range.
bool RuleIdsFree(const RuleMap& map, quint32 first, int count, const RuleIdRange& range);

// A new, active rule of this kind.
RuleEntry MakeAddedRule(const AddedRuleKind& kind, quint32 id, QByteArray text, QByteArray msg);

} // namespace lk
