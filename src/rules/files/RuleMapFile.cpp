/*
 * Loads a template file into 8-bit header texts and a RuleMap, and saves them back as a UTF-16
 * template. LoadRuleMap empties both outputs, then feeds each parsed element to RuleMapReader
 * through the XmlReader callback. The reader fills header fields by element name, adds rule
 * entries, and reports a running count to the optional progress callback. SavedTemplateBytes
 * writes the reverse: GBK texts are escaped, decoded to wide text, and encoded as UTF-16LE.
 */
#include "rules/files/RuleMapFile.h"

#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"
#include "rules/files/RuleFileText.h"

namespace lk {

namespace {

// Cap on the msg bytes written per rule.
constexpr qsizetype kMsgBytes = 4095;

class RuleMapReader {
public:
    RuleMapReader(RuleHeaderTexts& header, RuleMap& map, const RuleLoadProgress& progress)
        : header_(header), map_(map), progress_(progress) {}

    void OnElement(const QString& name, const XmlAttributes& attributes) {
        if (SameText(name, u"rule")) {
            // Every rule element is counted before it is added, including rules dropped for an
            // empty msg.
            ++count_;
            if (progress_)
                progress_(count_);
            AddRule(attributes);
        } else if (SameText(name, u"root")) {
            // A root element restarts the count at 0.
            count_ = 0;
            if (progress_)
                progress_(count_);
        } else if (QByteArray* text = HeaderText(name)) {
            // Takes the first attribute's value whatever its name; a header element without
            // attributes leaves the field as it was.
            if (!attributes.isEmpty())
                *text = ToGbk(attributes.first().value);
        }
    }

private:
    QByteArray* HeaderText(const QString& name) {
        if (SameText(name, u"rulever"))
            return &header_.rulever;
        if (SameText(name, u"lastupdate"))
            return &header_.lastupdate;
        if (SameText(name, u"modelname"))
            return &header_.modelname;
        return nullptr;
    }

    void AddRule(const XmlAttributes& attributes) {
        const rulefile::RuleAttributes read = rulefile::ReadRuleAttributes(attributes);
        RuleEntry rule;
        rule.msg = ToGbk(read.msg);
        // A rule without an event name is dropped before any number is parsed.
        if (rule.msg.isEmpty())
            return;
        rule.id = LeadingUInt32(read.id);
        rule.group = LeadingUInt32(read.group);
        rule.action = LeadingUInt32(read.action);
        rule.text = ToGbk(read.text);
        rule.active = LeadingUInt32(read.active) != 0;
        // A later rule with the same id replaces the earlier one.
        map_.insert_or_assign(rule.id, std::move(rule));
    }

    RuleHeaderTexts& header_;
    RuleMap& map_;
    // Refers to the caller's callback; both live only for the duration of LoadRuleMap.
    const RuleLoadProgress& progress_;
    int count_ = 0;
};

QString Wide(const QByteArray& gbk) {
    // Turns GBK bytes into wide text, with an empty value becoming one blank.
    return rulefile::BlankIfEmpty(FromGbk(gbk));
}

} // namespace

bool LoadRuleMap(const QString& path, RuleHeaderTexts& header, RuleMap& map,
                 const RuleLoadProgress& progress) {
    // Outputs are cleared first, so after a parse error they hold only what was read before it.
    header = RuleHeaderTexts();
    map.clear();
    RuleMapReader reader(header, map, progress);
    XmlReader xml([&reader](const QString& n, const XmlAttributes& a) { reader.OnElement(n, a); });
    return xml.ParseFile(path) == XmlReader::Status::Ok;
}

QByteArray SavedTemplateBytes(const RuleHeaderTexts& header, const RuleMap& map) {
    using rulefile::Attribute;
    // Escaping happens on the GBK bytes before decoding, and an empty value becomes one blank.
    const auto escaped = [](QByteArray text) {
        EscapeXmlText(text);
        return Wide(text);
    };
    const auto headerLine = [&](QStringView element, const QByteArray& value) {
        return QLatin1Char('<') + element.toString() + Attribute(u"value", escaped(value)) +
               QStringLiteral(" />\r\n");
    };
    QString out = rulefile::Utf16Declaration() + QStringLiteral("<root>\r\n");
    out += headerLine(u"rulever", header.rulever);
    out += headerLine(u"lastupdate", header.lastupdate);
    out += headerLine(u"modelname", header.modelname);
    for (const auto& [id, rule] : map) {
        out += QStringLiteral("<rule");
        // Numbers go through qint32, so values above 2147483647 are written negative.
        out += Attribute(u"id", QString::number(qint32(id)));
        out += Attribute(u"action", QString::number(qint32(rule.action)));
        out += Attribute(u"active", rule.active ? QStringLiteral("1") : QStringLiteral("0"));
        out += Attribute(u"group", QString::number(qint32(rule.group)));
        out += Attribute(u"text", escaped(rule.text));
        // The msg is cut to the prefix GbkPrefixLength gives for kMsgBytes before escaping, so
        // escapes can make the written value longer.
        out += Attribute(u"msg", escaped(rule.msg.left(GbkPrefixLength(rule.msg, kMsgBytes))));
        out += QStringLiteral("/>\r\n");
    }
    out += QStringLiteral("</root>");
    return rulefile::Utf16FileBytes(out);
}

// Converts a failed write into RuleException with the open-file text.
void SaveTemplateFile(const QString& path, const RuleHeaderTexts& header, const RuleMap& map) {
    if (!rulefile::WriteWholeFile(path, SavedTemplateBytes(header, map)))
        throw RuleException(OpenFileErrorText());
}

} // namespace lk
