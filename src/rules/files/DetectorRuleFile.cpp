/*
 * Produces the detector rule file as GBK bytes with LF line ends. DetectorFileBuilder writes the
 * root element and three header lines when constructed, one rule line per Add, and the closing tag
 * in Finish, so calls must follow that order. Rules come either from an 8-bit RuleMap or from a
 * template read through TemplateFile, whose wide texts are converted to GBK first. The rule text
 * is XML-escaped, while msg and modelname are Base64 of their bytes. Write failures surface as
 * RuleException.
 */
#include "rules/files/DetectorRuleFile.h"

#include "public/Base64.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"
#include "public/XmlEscape.h"
#include "rules/files/RuleFileText.h"
#include "rules/files/TemplateFile.h"

#include <QSaveFile>

namespace lk {

namespace {

using rulefile::Attribute;
using rulefile::BlankIfEmpty;

// One rule line's values, as numbers and 8-bit texts.
struct DetectorRuleLine {
    // The fields are signed and the numbers are written from them, so an id above 2147483647
    // appears as a negative number.
    qint32 id;
    qint32 action;
    qint32 active;
    qint32 group;
    QByteArray text;
    QByteArray msg;
};

// Takes the text by value so the escaping changes only this copy.
QByteArray Escaped(QByteArray text) {
    EscapeXmlText(text);
    return text;
}

QByteArray HeaderLine(const char* element, const QByteArray& value) {
    return QByteArray("<") + element + Attribute("value", value) + " />\n";
}

class DetectorFileBuilder {
public:
    DetectorFileBuilder(const QByteArray& rulever, const QByteArray& modelname,
                        const DetectorRuleFileOptions& options)
        : blankTexts_(options.emptyTexts == EmptyRuleTexts::Blank) {
        // The header is written here, so it precedes every rule line.
        out_ = "<root>\n";
        out_ += HeaderLine("rulever", Escaped(BlankIfEmpty(rulever)));
        // Header values become a single blank when empty, whatever the options; only rulever is
        // escaped, and lastupdate is written raw.
        out_ += HeaderLine("lastupdate", BlankIfEmpty(ToGbk(FormatConsoleDateTime(options.now))));
        out_ += HeaderLine("modelname", Base64Encode(BlankIfEmpty(modelname)));
    }

    void Add(const DetectorRuleLine& rule) {
        // In Blank mode, an empty msg becomes one space and then its Base64, rather than an empty
        // attribute.
        const QByteArray text = blankTexts_ ? BlankIfEmpty(rule.text) : rule.text;
        const QByteArray msg = blankTexts_ ? BlankIfEmpty(rule.msg) : rule.msg;
        out_ += "<rule";
        out_ += Attribute("id", QByteArray::number(rule.id));
        out_ += Attribute("action", QByteArray::number(rule.action));
        out_ += Attribute("active", QByteArray::number(rule.active));
        out_ += Attribute("group", QByteArray::number(rule.group));
        out_ += Attribute("text", Escaped(text));
        out_ += Attribute("msg", Base64Encode(msg));
        out_ += "/>\n";
    }

    QByteArray Finish() {
        out_ += "</root>";
        // Moving out leaves the builder empty, so Finish is meant to be called once, last.
        return std::move(out_);
    }

private:
    bool blankTexts_;
    QByteArray out_;
};

void WriteOrThrow(const QString& path, const QByteArray& bytes) {
    if (!rulefile::WriteWholeFile(path, bytes))
        throw RuleException(OpenFileErrorText());
}

} // namespace

QByteArray DetectorRuleFileBytes(const QByteArray& rulever, const QByteArray& modelname,
                                 const RuleMap& map, const DetectorRuleFileOptions& options) {
    DetectorFileBuilder file(rulever, modelname, options);
    // The map iterates in ascending id order, which fixes the rule order in the file.
    for (const auto& [id, rule] : map)
        file.Add({qint32(id), qint32(rule.action), rule.active ? 1 : 0, qint32(rule.group),
                  rule.text, rule.msg});
    return file.Finish();
}

void WriteDetectorRuleFile(const QString& path, const QByteArray& rulever,
                           const QByteArray& modelname, const RuleMap& map,
                           const DetectorRuleFileOptions& options) {
    WriteOrThrow(path, DetectorRuleFileBytes(rulever, modelname, map, options));
}

void WriteDetectorRuleFileFromTemplate(const QString& templatePath, const QString& outPath,
                                       const QDateTime& now) {
    // The output is created before the template is read, so a bad output path fails first.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        throw RuleException(OpenFileErrorText());

    TemplateFile online;
    RuleFileHeader header;
    RuleCommentMap rules;
    // Both read results are ignored: a missing header leaves empty header values, and a parse
    // failure leaves no rules.
    online.ReadRuleHeader(templatePath, header);
    online.ReadRuleComments(templatePath, rules); // a broken template gives no rules

    // Template output writes empty texts as empty, unlike the Blank default used by the RuleMap
    // writer.
    DetectorFileBuilder file(ToGbk(header.rulever), ToGbk(header.modelname),
                             {EmptyRuleTexts::Empty, now});
    for (const auto& [id, rule] : rules)
        file.Add(
            {qint32(id), rule.action, rule.active, rule.group, ToGbk(rule.text), ToGbk(rule.msg)});
    const QByteArray bytes = file.Finish();
    // A short write or a failed commit throws; the uncommitted QSaveFile then leaves any existing
    // output file as it was.
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw RuleException(OpenFileErrorText());
}

} // namespace lk
