/*
 * Finds and starts the online update tool through the launcher's companion calls, and reads the
 * system template's header so the information dialog can show the library's version and last
 * update. ShowRuleLibraryInfo depends on ReadLibraryInfo: when there is no header, no dialog is
 * shown.
 */
#include "rules/update/OnlineUpdate.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/Launcher.h"
#include "rules/files/TemplateFile.h"
#include "rules/update/RuleLibraryInfoDialog.h"

namespace lk {

QString OnlineUpdate::ToolPath(const QString& appPath) {
    return Launcher::CompanionPath(appPath, QString::fromLatin1(kToolName));
}

bool OnlineUpdate::Start(const QString& appPath) {
    return Launcher::StartCompanion(appPath, QString::fromLatin1(kToolName));
}

std::optional<RuleFileHeader> OnlineUpdate::ReadLibraryInfo(const QString& appPath) {
    RuleFileHeader header;
    TemplateFile reader;
    // Any failure of ReadRuleHeader gives nothing, so a partly filled header is never returned.
    if (!reader.ReadRuleHeader(AppFile(appPath, InstallPaths::kSystemTemplate), header))
        return std::nullopt;
    return header;
}

bool ShowRuleLibraryInfo(QWidget* parent, const QString& appPath) {
    const auto header = OnlineUpdate::ReadLibraryInfo(appPath);
    if (!header)
        return false;
    RuleLibraryInfoDialog dialog(header->rulever, header->lastupdate, parent);
    dialog.exec();
    return true;
}

} // namespace lk
