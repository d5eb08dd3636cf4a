#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lk {

// One template of the list \template\alltemplate.xml.
struct TemplateEntry {
    QString name;
    int sysuse = 0; // 1: a system template, which cannot be deleted
    bool operator==(const TemplateEntry&) const = default;
};

// Reads the list: every element but the root is a template named after the element, with the
// number of its first attribute as sysuse. Names that could not name a file inside the
// template folder are left out. A missing or broken file gives what was read before the fault.
QList<TemplateEntry> ReadTemplateList(const QString& path);
// The list file's bytes (UTF-16 with CR LF lines, an empty name written as one blank).
QByteArray TemplateListBytes(const QList<TemplateEntry>& entries);
// False when the file cannot be written.
bool WriteTemplateList(const QString& path, const QList<TemplateEntry>& entries);

// Paths of the installation's template folder.
QString TemplateFolder(const QString& appPath);
QString TemplateListPath(const QString& appPath);
QString DefaultTemplatePath(const QString& appPath);
QString DetectorRuleTempPath(const QString& appPath);
// \template\NAME.template; nothing when the name could leave the template folder or name no
// file (empty, ".", "..", a path separator, a NUL).
std::optional<QString> TemplateFilePath(const QString& appPath, const QString& name);

// The checks of the name dialog: nothing when the name is acceptable, else the text to show.
// Besides the fixed checks, a name must be usable as the element name of the list file.
std::optional<QString> TemplateNameError(const QString& name);
inline constexpr qsizetype kTemplateNameMaxChars = 12;

// A file is a template when its first 2048 bytes hold the UTF-16 text "modelname value=".
bool IsTemplateFile(const QString& path);
// The value of the first attribute of the file's "modelname" element, as 8-bit text cut to
// 128 bytes; empty when there is none.
QString TemplateModelName(const QString& path);

// Makes the template file of a new template from the system template: its header with this
// name and the current time, and all its rules. False when the system template is missing.
// Raises RuleException "打开文件错误" when the new file cannot be written.
bool CreateTemplate(const QString& appPath, const QString& name,
                    const QDateTime& now = QDateTime::currentDateTime());

// True when the name is in `names`, or when the installation's \temp folder cannot be found or
// created, or holds a file of that name.
bool NameTaken(const QList<TemplateEntry>& entries, const QString& appPath, const QString& name);

} // namespace lk
