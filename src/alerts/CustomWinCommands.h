#pragma once
#include "shell/ForwardingCommands.h"

#include <functional>

class QWidget;

namespace lk {

class AlertBoard;
struct ConsoleSettings;

// Where the console keeps the custom condition: its settings (nullptr while there are none).
using SettingsSource = std::function<ConsoleSettings*()>;

// Adds "ActCustomWin" (the custom condition wizard, saving into the settings) to a command
// center.
class CustomWinCommands : public ForwardingCommands {
public:
    CustomWinCommands(std::shared_ptr<CommandCenter> inner, SettingsSource settings,
                      std::function<QWidget*()> dialogParent);
    void Run(const QString& name) override;

private:
    SettingsSource settings_;
    std::function<QWidget*()> dialogParent_;
};

// Makes the board's custom view show the rows that meet the settings' condition.
void AttachCustomCondition(AlertBoard& board, SettingsSource settings);

} // namespace lk
