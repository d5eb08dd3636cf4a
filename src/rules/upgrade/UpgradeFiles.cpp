/*
 * Resolves the console's rule-upgrade file paths under an installation directory through the
 * platform path helpers, and builds a detector rule file from the system template.
 */
#include "rules/upgrade/UpgradeFiles.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "rules/files/DetectorRuleFile.h"
#include "rules/files/RuleMapFile.h"
#include "rules/files/TemplateList.h"

namespace lk::UpgradeFiles {

QString OperatorFile(const QString& appPath) {
    return DetectorRuleTempPath(appPath);
}

QString AutomaticFile(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kDetectorRuleNew);
}

QString SystemTemplate(const QString& appPath) {
    return DefaultTemplatePath(appPath);
}

QString RollbackMarker(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kRollbackLog);
}

// The template's header and rule map are read first, so an unreadable template returns false
// before any output is written; rule version and model name come from its header.
bool GenerateFromSystemTemplate(const QString& appPath, const QString& outPath) {
    RuleHeaderTexts header;
    RuleMap map;
    if (!LoadRuleMap(SystemTemplate(appPath), header, map))
        return false;
    DetectorRuleFileOptions options;
    options.emptyTexts = EmptyRuleTexts::Blank;
    WriteDetectorRuleFile(outPath, header.rulever, header.modelname, map, options);
    return true;
}

} // namespace lk::UpgradeFiles
