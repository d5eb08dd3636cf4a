/*
 * Binds three main-window actions to the rule library's commands, each run as a modal dialog.
 * Every command builds its dialog afresh from appPath_ and the parent the callback gives at that
 * moment. Only the object picker is kept between runs.
 */
#include "rules/update/RuleCommands.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/TaskScheduler.h"
#include "rules/TemplateDialog.h"
#include "rules/update/OnlineUpdate.h"
#include "rules/update/ScheduledUpdateDialog.h"
#include "shell/MainActions.h"

namespace lk {

RuleCommands::RuleCommands(QString appPath, std::function<QWidget*()> parent)
    : appPath_(std::move(appPath)), parent_(std::move(parent)) {}

void RuleCommands::Connect(const MainActions& actions) {
    // Each action name is paired with the member to call, so a new command needs one more row here
    // and a public member.
    const std::pair<const char*, void (RuleCommands::*)()> commands[] = {
        {"ActLocalRuleEdit", &RuleCommands::EditTemplates},
        {"ActGetRuleVer", &RuleCommands::ShowLibraryInfo},
        {"ActAutoUpdate", &RuleCommands::ScheduleUpdates},
    };
    for (const auto& [name, method] : commands)
        actions.OnApproved(name, &connections_, [this, method = method] { (this->*method)(); });
}

void RuleCommands::EditTemplates() {
    TemplateDialogHooks hooks;
    hooks.editor.pickObject = picker_;
    OpenRuleTemplates(Parent(), appPath_, hooks);
}

void RuleCommands::ShowLibraryInfo() {
    ShowRuleLibraryInfo(Parent(), appPath_);
}

void RuleCommands::ScheduleUpdates() {
    // Jobs go into the user's crontab; their details stay in the installation.
    CrontabScheduler scheduler(AppFile(appPath_, InstallPaths::kSchedule));
    // Empty hooks make the dialog fall back to AskTaskName and ScheduleJobDialog::Edit.
    ScheduledUpdateDialog dialog(scheduler, appPath_, {}, Parent());
    dialog.exec();
}

} // namespace lk
