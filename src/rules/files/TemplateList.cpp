/*
 * Manages the template list and the template files under the install folder. The list file is
 * UTF-16 XML in which each template is an element named after the template, with a sysuse
 * attribute, read and written by ReadTemplateList and TemplateListBytes. TemplateNameError
 * validates new names, parsing each candidate with the same XmlReader the list reader uses, so an
 * accepted name can be read back from the list. CreateTemplate copies the system template's header
 * and rules under the new name and date. NameTaken checks the list and the temp folder.
 */
#include "rules/files/TemplateList.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"
#include "rules/files/RuleFileText.h"
#include "rules/files/RuleTypes.h"
#include "rules/files/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lk {

namespace {

// Cap, in GBK bytes, on the model name returned by TemplateModelName.
constexpr qsizetype kModelNameBytes = 128;

// True when the reader of the list file takes `name` whole as an element name.
bool IsElementName(const QString& name) {
    QString read;
    // For a one-element document, the last element seen is the name itself.
    XmlReader xml([&read](const QString& element, const XmlAttributes&) { read = element; });
    const QString document = QLatin1Char('<') + name + QStringLiteral("/>");
    // Requires both a clean parse and the same name read back, so a name the reader would shorten
    // or alter is rejected.
    return xml.ParseBuffer(rulefile::Utf16FileBytes(document)) == XmlReader::Status::Ok &&
           read == name;
}

bool SafeFileName(const QString& name) {
    // Rejecting empty names, dot names, separators and NUL keeps the name a single path component.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

} // namespace

QString TemplateFolder(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kTemplate);
}
QString TemplateListPath(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kTemplateList);
}
QString DefaultTemplatePath(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kSystemTemplate);
}
QString DetectorRuleTempPath(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kDetectorRuleTemp);
}

std::optional<QString> TemplateFilePath(const QString& appPath, const QString& name) {
    if (!SafeFileName(name))
        return std::nullopt;
    // For name "web" this joins kTemplate, "/web" and ".template".
    return AppFileChecked(appPath, InstallPaths::kTemplate.toString() + QLatin1Char('/') + name +
                                       QStringLiteral(".template"));
}

QList<TemplateEntry> ReadTemplateList(const QString& path) {
    QList<TemplateEntry> entries;
    XmlReader xml([&entries](const QString& name, const XmlAttributes& attributes) {
        // Skips the root element and names that fail SafeFileName, so every listed entry can be
        // turned into a path.
        if (SameText(name, u"root") || !SafeFileName(name))
            return;
        // sysuse comes from the first attribute whatever its name, and is 0 when the element has
        // no attributes.
        const int sysuse = attributes.isEmpty() ? 0 : LeadingInt32(attributes.first().value);
        entries.append({name, sysuse});
    });
    // The parse result is ignored; entries read before an error are kept.
    xml.ParseFile(path);
    return entries;
}

QByteArray TemplateListBytes(const QList<TemplateEntry>& entries) {
    QString out = rulefile::Utf16Declaration() + QStringLiteral("<root>\r\n");
    for (const TemplateEntry& e : entries)
        out += QLatin1Char('<') + rulefile::BlankIfEmpty(e.name) +
               rulefile::Attribute(u"sysuse", QString::number(e.sysuse)) +
               QStringLiteral(" />\r\n");
    out += QStringLiteral("</root>");
    return rulefile::Utf16FileBytes(out);
}

bool WriteTemplateList(const QString& path, const QList<TemplateEntry>& entries) {
    return rulefile::WriteWholeFile(path, TemplateListBytes(entries));
}

std::optional<QString> TemplateNameError(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("模版名称不能为空");
    static const QString special = QStringLiteral("<>:/\\|\".*'?");
    for (QChar c : special) {
        if (name.contains(c))
            return QStringLiteral("不能包括特殊字符 [%1]").arg(c);
    }
    // The name is known to be non-empty here, so front() is valid.
    if (name.front().isDigit())
        return QStringLiteral("模版名称第一个字符不能为数字");
    // The name is also an element name of the list file: a character that cannot stand
    // there would make the list unreadable from that template on.
    if (IsElementName(name))
        return std::nullopt;
    // If the first three characters pass and the fourth fails, good becomes 3 and the fourth
    // character is reported.
    qsizetype good = 0; // the longest acceptable beginning; the next character is at fault
    while (good < name.size() && IsElementName(name.left(good + 1)))
        ++good;
    // The whole name failed the element-name test, so good < size and mid returns one real
    // character.
    return QStringLiteral("不能包括特殊字符 [%1]").arg(name.mid(good, 1));
}

bool IsTemplateFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first kHeaderBytes bytes are searched.
    const QByteArray head = file.read(RuleFileHeader::kHeaderBytes);
    const QString marker = QStringLiteral("modelname value=");
    // Dropping the byte-order mark leaves the marker's UTF-16LE bytes, so only files encoded that
    // way match.
    const QByteArray needle = rulefile::Utf16FileBytes(marker).mid(2);
    return head.contains(needle);
}

QString TemplateModelName(const QString& path) {
    QString name;
    bool found = false;
    XmlReader xml([&](const QString& element, const XmlAttributes& attributes) {
        // Only the first modelname element that has an attribute is taken.
        if (found || !SameText(element, u"modelname") || attributes.isEmpty())
            return;
        found = true;
        // Round-tripping through GBK caps the name at kModelNameBytes bytes.
        name = FromGbk(ToGbkBounded(attributes.first().value, kModelNameBytes));
    });
    xml.ParseFile(path);
    return name;
}

bool CreateTemplate(const QString& appPath, const QString& name, const QDateTime& now) {
    const QString source = DefaultTemplatePath(appPath);
    const std::optional<QString> target = TemplateFilePath(appPath, name);
    // A missing system template returns false before the name is checked; a name without a valid
    // path throws instead.
    if (!QFileInfo::exists(source))
        return false;
    if (!target)
        throw RuleException(OpenFileErrorText());
    TemplateFile online;
    RuleFileHeader header;
    RuleCommentMap rules;
    // The header read result is ignored; only modelname and lastupdate are replaced below.
    online.ReadRuleHeader(source, header);
    header.modelname = rulefile::LeftChars(name, RuleFileHeader::kModelNameChars);
    header.lastupdate =
        rulefile::LeftChars(FormatConsoleDateTime(now), RuleFileHeader::kLastUpdateChars);
    // The rule read result is ignored, so a broken system template yields a new template without
    // rules.
    online.ReadRuleComments(source, rules);
    if (!online.WriteTemplateFile(header, rules, *target))
        throw RuleException(OpenFileErrorText());
    return true;
}

bool NameTaken(const QList<TemplateEntry>& entries, const QString& appPath, const QString& name) {
    for (const TemplateEntry& e : entries) {
        // The list comparison is exact and case-sensitive.
        if (e.name == name)
            return true;
    }
    const QString temp = AppFile(appPath, InstallPaths::kTemp);
    // A temp folder that cannot be created counts the name as taken.
    if (!QDir().mkpath(temp))
        return true;
    if (!SafeFileName(name))
        return true;
    // Any existing file or folder with this name in the temp folder counts as taken.
    return QFileInfo::exists(QDir(temp).filePath(name));
}

} // namespace lk
