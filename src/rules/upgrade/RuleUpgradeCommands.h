#pragma once
#include "rules/upgrade/RuleUpgrade.h"
#include "shell/ForwardingCommands.h"

namespace lk {

// The rule upgrade's share of the main window's commands: window messages 1127 (upgrade),
// 1154 (the transfer worker's announcement) and 1155 (roll-back) and the detector's
// acknowledgements of the file transfer. Everything else goes on to the commands it wraps.
class RuleUpgradeCommands : public ForwardingCommands {
public:
    RuleUpgradeCommands(std::shared_ptr<CommandCenter> inner, DetectorCommands& commands,
                        DetectorConsole& console, std::function<DetectorLink*()> link,
                        std::function<DetectorTable*()> table);

    void OnWindowMessage(const WindowMessage& message) override;
    void OnTransferAcknowledged() override;
    void OnBlockAcknowledged() override;

    RuleUpgrade& Upgrade() { return upgrade_; }

private:
    DetectorConsole& console_;
    RuleUpgrade upgrade_;
};

} // namespace lk
