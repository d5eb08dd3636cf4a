#pragma once
#include <QString>

namespace lk {

// The console's files of a rule upgrade, under the installation directory.
namespace UpgradeFiles {
QString OperatorFile(const QString& appPath);   // \template\rule.temp
QString AutomaticFile(const QString& appPath);  // \template\rule.new
QString SystemTemplate(const QString& appPath); // \template\default.template
QString RollbackMarker(const QString& appPath); // \template\rollback.log

// Writes the detector rule file `outPath` from the system template (empty values written as
// blanks). False, and nothing written, when the template cannot be read; raises
// RuleException "打开文件错误" when the output cannot be written.
bool GenerateFromSystemTemplate(const QString& appPath, const QString& outPath);
} // namespace UpgradeFiles

} // namespace lk
