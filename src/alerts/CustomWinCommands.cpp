/*
 * Connects the custom-condition wizard to the frame's "ActCustomWin" action and to the alert
 * board's custom view. Both fetch the settings from the SettingsSource each time they run, so a
 * condition saved by the wizard applies to the board's next test without attaching again. While
 * there are no settings, editing does nothing and no row meets the custom view.
 */
#include "alerts/CustomWinCommands.h"

#include "alerts/AlertBoard.h"
#include "alerts/CustomCondition.h"
#include "alerts/CustomViewWizard.h"
#include "shell/ConsoleSettings.h"
#include "shell/MainActions.h"

namespace lk {

CustomWinCommands::CustomWinCommands(SettingsSource settings,
                                     std::function<QWidget*()> dialogParent)
    : settings_(std::move(settings)), dialogParent_(std::move(dialogParent)) {}

void CustomWinCommands::Connect(const MainActions& actions) {
    // `connections_` is the context object, so the connection ends with this command.
    actions.OnApproved("ActCustomWin", &connections_, [this] { EditCondition(); });
}

void CustomWinCommands::EditCondition() {
    ConsoleSettings* settings = settings_ ? settings_() : nullptr;
    if (!settings)
        return;
    // The wizard edits a copy; the settings change only when it reports a save, so cancelling
    // leaves them as they were.
    CustomCondition condition = CustomConditionOf(*settings);
    if (ShowCustomWizard(condition, dialogParent_ ? dialogParent_() : nullptr))
        StoreCustomCondition(condition, *settings);
}

void AttachCustomCondition(AlertBoard& board, SettingsSource settings) {
    board.GetHooks().customCondition = [settings = std::move(settings)](const AlertRow& row) {
        const ConsoleSettings* s = settings ? settings() : nullptr;
        return s && MatchesCustomCondition(CustomConditionOf(*s), row);
    };
}

} // namespace lk
