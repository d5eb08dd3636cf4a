/*
 * Decides which detector commands are enabled for the selected detector. Each table holds one
 * Toggle per command, in the same order as kNames. DetectorActionStates picks a table from the
 * detector's type and its linked, running and master flags. DetectorActionNames exposes the names
 * in that order so each toggle can be paired with its command.
 */
#include "detectors/ActionStates.h"

#include "messaging/MessageTypes.h"

#include <algorithm>
#include <initializer_list>

namespace lk {

namespace {

constexpr const char* kNames[kDetectorActions] = {
    "ActStartAgent",   "ActStopAgent",   "ActRestartSrv",  "ActStopSrv", "ActFlashAgentInfo",
    "ActAsynAgentLog", "ActAgentUpdate", "ActAgcSet",      "ActRuleSet", "ActRestartAgent",
    "ActComback",      "ActTCPSession",  "ActDeleteAgent",
};

// One-letter aliases keep each table on one row; Keep and the conditional values are returned
// unresolved.
constexpr Toggle O = Toggle::On;
constexpr Toggle F = Toggle::Off;
constexpr Toggle K = Toggle::Keep;

// start stop restart-host shutdown-host refresh sync upgrade parameters rules cache rollback
// tcp delete
constexpr ActionToggles kNetworkMaster{F, O, O, O, O, O, F, O, O, O, Toggle::OnIfRollbackLog, O, F};
constexpr ActionToggles kFirewallMaster{F, O, F, F, O, F, F, F, F, F, F, F, F};
constexpr ActionToggles kIntranetMaster{F, O, O, O, O, O, F, O, F, F, F, F, F};
constexpr ActionToggles kLinkedNotMaster{F, F, F, F, O, F, F, F, F, F, F, F, F};
constexpr ActionToggles kChannelOrAlertServer{F, O, O, O, O, O, F, O, F, K, K, F, F};
constexpr ActionToggles kUpperController{F, O, O, O, O, O, F, O, O, F, K, F, F};
constexpr ActionToggles kScanner{F, O, O, O, O, O, F, F, O, K, K, F, F};
constexpr ActionToggles kHostProtector{F, O, O, O, O, O, F, O, O, K, K, F, F};
// A stopped detector can only be started (the OnIfMaster condition) or deleted.
constexpr ActionToggles kStopped{Toggle::OnIfMaster, F, F, F, F, F, F, F, F, F, F, F, O};
constexpr ActionToggles kAllOff{F, F, F, F, F, F, F, F, F, F, F, F, F};

bool OneOf(int type, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

std::span<const char* const> DetectorActionNames() {
    return kNames;
}

// The order of tests matters. The network, firewall adapter and intranet types get a master table
// only when linked and running, and a non-master in that state can only refresh. Other running
// types get their own tables. Every known type not matched above falls to kStopped: for example, a
// running but unlinked NetworkDetector returns kStopped.
ActionToggles DetectorActionStates(const SelectedDetector& s) {
    using namespace ObjType;
    const int t = s.objectType;
    const bool managed = OneOf(t, {NetworkDetector, FirewallAdapter, IntranetDetector});
    if (managed && s.linked && s.running) {
        if (!s.master)
            return kLinkedNotMaster;
        return t == NetworkDetector   ? kNetworkMaster
               : t == FirewallAdapter ? kFirewallMaster
                                      : kIntranetMaster;
    }
    if (s.running) {
        if (OneOf(t, {IdsChannel, AlertServer}))
            return kChannelOrAlertServer;
        if (t == UpperController)
            return kUpperController;
        if (t == Scanner)
            return kScanner;
        if (OneOf(t, {IisProtector, HostFirewall, FileProtection}))
            return kHostProtector;
    }
    if (managed || OneOf(t, {IdsChannel, AlertServer, UpperController, Scanner, IisProtector,
                             HostFirewall, FileProtection}))
        return kStopped;
    // An unknown type gets every command off.
    return kAllOff;
}

} // namespace lk
