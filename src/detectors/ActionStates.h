#pragma once
#include <array>
#include <span>

namespace lk {

// What the selection of the detector table makes of the main window's detector commands.
enum class Toggle {
    Off,
    On,
    Keep,            // left as it is
    OnIfRollbackLog, // on when \template\rollback.log exists
    OnIfMaster,      // on when some row of the detector names this console its main console
};

// The commands, in the order of the table below.
enum DetectorAction {
    ActionStart,
    ActionStop,
    ActionRestartHost,
    ActionShutdownHost,
    ActionRefreshInfo,
    ActionSyncLog,
    ActionDetectorUpgrade,
    ActionParameters,
    ActionRules,
    ActionRefreshCache,
    ActionRollBack,
    ActionTcpSession,
    ActionDelete,
    kDetectorActions
};
using ActionToggles = std::array<Toggle, kDetectorActions>;

// The main window's action names of the commands, in DetectorAction order.
std::span<const char* const> DetectorActionNames();

// The selected row as the rules see it.
struct SelectedDetector {
    int objectType = 0;
    bool running = false; // the row shows the detector running
    bool master = false;  // the detector names this console its main console
    bool linked = false;  // the message service accepted the console's registration
};

// The first matching line of the rules for the selected detector.
ActionToggles DetectorActionStates(const SelectedDetector& selected);

} // namespace lk
