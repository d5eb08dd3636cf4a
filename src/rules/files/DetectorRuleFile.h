#pragma once
#include "rules/files/RuleTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace lk {

// How the detector rule file treats empty signature texts and event names: the template
// dialog writes them empty, the upgrade writes them as one blank (an event name before it is
// encoded).
enum class EmptyRuleTexts { Empty, Blank };

struct DetectorRuleFileOptions {
    EmptyRuleTexts emptyTexts = EmptyRuleTexts::Blank;
    QDateTime now = QDateTime::currentDateTime(); // the lastupdate written
};

// The detector rule file form (GBK, LF line ends, no declaration): rulever as given, lastupdate
// the generation time, modelname and every msg in Base64 of their GBK bytes.
QByteArray DetectorRuleFileBytes(const QByteArray& rulever, const QByteArray& modelname,
                                 const RuleMap& map, const DetectorRuleFileOptions& options = {});
// Writes it; raises RuleException "打开文件错误" when the file cannot be written.
void WriteDetectorRuleFile(const QString& path, const QByteArray& rulever,
                           const QByteArray& modelname, const RuleMap& map,
                           const DetectorRuleFileOptions& options = {});

// The detector rule file of a template read by TemplateFile (header and rules), empty texts
// written empty. A template that cannot be parsed gives a file without rules. Raises
// RuleException "打开文件错误" when the output cannot be written.
void WriteDetectorRuleFileFromTemplate(const QString& templatePath, const QString& outPath,
                                       const QDateTime& now = QDateTime::currentDateTime());

} // namespace lk
