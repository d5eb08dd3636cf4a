/*
 * Reads and writes template files as wide-text RuleComment records. ReadRuleHeader delegates to
 * ReadTemplateHeader. ReadRuleComments parses with XmlReader, and OnElement collects rules into
 * map_ only while keepRules_ is set; the result is copied out only on a successful parse.
 * TemplateFileBytes writes the header and rules in UTF-16LE form, and WriteTemplateFile stores
 * those bytes through WriteWholeFile.
 */
#include "rules/files/TemplateFile.h"

#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"
#include "rules/files/RuleFileText.h"

#include <QFile>

namespace lk {

namespace {

RuleComment ReadRule(const XmlAttributes& attributes) {
    rulefile::RuleAttributes read = rulefile::ReadRuleAttributes(attributes);
    RuleComment rule;
    // The id is read unsigned, while the other numbers are read signed.
    rule.id = LeadingUInt32(read.id);
    rule.action = LeadingInt32(read.action);
    rule.active = LeadingInt32(read.active);
    rule.group = LeadingInt32(read.group);
    rule.text = std::move(read.text);
    rule.msg = std::move(read.msg);
    return rule;
}

QString Escaped(QString value) {
    EscapeXmlWide(value);
    return value;
}

QString HeaderLine(QStringView element, const QString& value) {
    return QLatin1Char('<') + element.toString() + rulefile::Attribute(u"value", Escaped(value)) +
           QStringLiteral(" />\r\n");
}

} // namespace

void TemplateFile::OnElement(const QString& name, const XmlAttributes& attributes) {
    if (SameText(name, u"rule")) {
        // Rules are only collected during ReadRuleComments; at any other time rule elements are
        // ignored.
        if (!keepRules_)
            return;
        RuleComment rule = ReadRule(attributes);
        // A later element with the same id replaces the earlier one.
        map_.insert_or_assign(rule.id, std::move(rule));
        return;
    }
}

bool TemplateFile::ReadRuleHeader(const QString& path, RuleFileHeader& header) {
    const std::optional<RuleFileHeader> read = ReadTemplateHeader(path);
    if (!read)
        return false;
    header = *read;
    return true;
}

bool TemplateFile::ReadRuleComments(const QString& path, RuleCommentMap& map) {
    // Clearing before and after means no rules from an earlier read leak in, and the object keeps
    // no copy afterwards.
    map_.clear();
    keepRules_ = true;
    XmlReader xml([this](const QString& n, const XmlAttributes& a) { OnElement(n, a); },
                  kBlockSize);
    const bool ok = xml.ParseFile(path) == XmlReader::Status::Ok;
    keepRules_ = false;
    // On failure the caller's map is left untouched.
    if (ok)
        map = map_;
    map_.clear();
    return ok;
}

QByteArray TemplateFile::TemplateFileBytes(const RuleFileHeader& header,
                                           const RuleCommentMap& map) {
    using rulefile::Attribute;
    QString out = rulefile::Utf16Declaration() + QStringLiteral("<root>\r\n");
    out += HeaderLine(u"rulever", header.rulever);
    out += HeaderLine(u"lastupdate", header.lastupdate);
    out += HeaderLine(u"modelname", header.modelname);
    for (const auto& [id, rule] : map) {
        out += QStringLiteral("<rule");
        out += Attribute(u"id", QString::number(qint32(id)));
        out += Attribute(u"action", QString::number(rule.action));
        out += Attribute(u"active", QString::number(rule.active));
        out += Attribute(u"group", QString::number(rule.group));
        out += Attribute(u"text", Escaped(rule.text));
        // The msg is cut to kMsgChars UTF-16 units without splitting a surrogate pair, before
        // escaping.
        out += Attribute(u"msg", Escaped(rulefile::LeftChars(rule.msg, kMsgChars)));
        // Rule lines end with " />", unlike the "/>" lines of SavedTemplateBytes.
        out += QStringLiteral(" />\r\n");
    }
    out += QStringLiteral("</root>");
    return rulefile::Utf16FileBytes(out);
}

bool TemplateFile::WriteTemplateFile(const RuleFileHeader& header, const RuleCommentMap& map,
                                     const QString& path) {
    return rulefile::WriteWholeFile(path, TemplateFileBytes(header, map));
}

} // namespace lk
