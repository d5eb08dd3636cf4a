#pragma once
#include "rules/upgrade/RuleUpgrade.h"

#include <QObject>

namespace lk {

class MainWindow;
class WindowMessage;

// The rule upgrade's share of the main window: window messages 1127 (upgrade), 1154 (the
// transfer worker's announcement) and 1155 (roll-back), and the detector's acknowledgements of
// the file transfer.
class RuleUpgradeCommands {
public:
    RuleUpgradeCommands(DetectorCommands& commands, DetectorConsole& console,
                        std::function<DetectorLink*()> link, std::function<DetectorTable*()> table);

    void Connect(MainWindow& window);
    // Acts on the window messages above; leaves every other one to its owner.
    void OnWindowMessage(const WindowMessage& message);

    RuleUpgrade& Upgrade() { return upgrade_; }

private:
    DetectorConsole& console_;
    RuleUpgrade upgrade_;
    QObject connections_; // ends the connections to the main window with the commands
};

} // namespace lk
