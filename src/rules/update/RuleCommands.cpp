#include "rules/update/RuleCommands.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/TaskScheduler.h"
#include "rules/TemplateDialog.h"
#include "rules/update/OnlineUpdate.h"
#include "rules/update/ScheduledUpdateDialog.h"

namespace lk {

RuleCommands::RuleCommands(std::shared_ptr<CommandCenter> inner, QString appPath,
                           std::function<QWidget*()> parent)
    : ForwardingCommands(std::move(inner)), appPath_(std::move(appPath)),
      parent_(std::move(parent)) {}

void RuleCommands::Run(const QString& name) {
    QWidget* parent = parent_ ? parent_() : nullptr;
    if (name == u"ActLocalRuleEdit") {
        TemplateDialogHooks hooks;
        hooks.editor.pickObject = picker_;
        OpenRuleTemplates(parent, appPath_, hooks);
    } else if (name == u"ActGetRuleVer") {
        ShowRuleLibraryInfo(parent, appPath_);
    } else if (name == u"ActAutoUpdate") {
        // Jobs go into the user's crontab; their details stay in the installation.
        CrontabScheduler scheduler(AppFile(appPath_, InstallPaths::kSchedule));
        ScheduledUpdateDialog dialog(scheduler, appPath_, {}, parent);
        dialog.exec();
    } else {
        ForwardingCommands::Run(name);
    }
}

} // namespace lk
