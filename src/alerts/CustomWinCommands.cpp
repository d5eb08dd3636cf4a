#include "alerts/CustomWinCommands.h"

#include "alerts/AlertBoard.h"
#include "alerts/CustomCondition.h"
#include "alerts/CustomViewWizard.h"
#include "shell/ConsoleSettings.h"

namespace lk {

CustomWinCommands::CustomWinCommands(std::shared_ptr<CommandCenter> inner, SettingsSource settings,
                                     std::function<QWidget*()> dialogParent)
    : ForwardingCommands(std::move(inner)), settings_(std::move(settings)),
      dialogParent_(std::move(dialogParent)) {}

void CustomWinCommands::Run(const QString& name) {
    if (name != u"ActCustomWin") {
        ForwardingCommands::Run(name);
        return;
    }
    ConsoleSettings* settings = settings_ ? settings_() : nullptr;
    if (!settings)
        return;
    CustomCondition condition = CustomConditionOf(*settings);
    if (ShowCustomWizard(condition, dialogParent_ ? dialogParent_() : nullptr))
        StoreCustomCondition(condition, *settings);
}

void AttachCustomCondition(AlertBoard& board, SettingsSource settings) {
    board.GetHooks().customCondition = [settings =
                                            std::move(settings)](const AlertRow& row) {
        const ConsoleSettings* s = settings ? settings() : nullptr;
        return s && MatchesCustomCondition(CustomConditionOf(*s), row);
    };
}

} // namespace lk
