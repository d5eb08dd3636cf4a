#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace lk {

class AlertBoard;
class MainActions;
struct ConsoleSettings;

// Where the console keeps the custom condition: its settings (nullptr while there are none).
using SettingsSource = std::function<ConsoleSettings*()>;

// The command "ActCustomWin": the custom condition wizard, saving into the settings.
class CustomWinCommands {
public:
    CustomWinCommands(SettingsSource settings, std::function<QWidget*()> dialogParent);
    // Runs the wizard when the frame's "ActCustomWin" is approved.
    void Connect(const MainActions& actions);
    void EditCondition();

private:
    SettingsSource settings_;
    std::function<QWidget*()> dialogParent_;
    QObject connections_; // ends the connection to the action with the command
};

// Makes the board's custom view show the rows that meet the settings' condition.
void AttachCustomCondition(AlertBoard& board, SettingsSource settings);

} // namespace lk
