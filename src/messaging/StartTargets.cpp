/*
 * Chooses the start-message body for a detector from its platform number and object type, using a
 * Unix path table and then a Windows service table.
 */
#include "messaging/StartTargets.h"

#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"

namespace lk {

namespace {
// Indexes into the catalog's detector program paths.
enum ProgramPath { Quern = 0, Sievd = 1, Kindr = 2 };

bool RunsUnixPrograms(int platform) {
    return platform == 1 || platform == 6 || platform == 7;
}
bool RunsWindowsServices(int platform) {
    return platform == 1 || platform == 3;
}
} // namespace

QByteArray StartTarget(int platform, int objectType) {
    using MessageCatalog::DetectorProgramPaths;
    QByteArray target;
    // Platforms 1, 6 and 7 take a program path, but only for the network detector, firewall
    // adapter and scanner.
    if (RunsUnixPrograms(platform)) {
        if (objectType == ObjType::NetworkDetector)
            target = DetectorProgramPaths[Kindr];
        else if (objectType == ObjType::FirewallAdapter)
            target = DetectorProgramPaths[Quern];
        else if (objectType == ObjType::Scanner)
            target = DetectorProgramPaths[Sievd];
    }
    // Applied last, so it decides for a platform that falls under both rules.
    if (RunsWindowsServices(platform)) {
        // Clearing first drops any Unix path already chosen for platform 1. For example, platform
        // 1 with the scanner type ends up empty, because the Windows rule has no scanner entry.
        target.clear();
        if (objectType == ObjType::NetworkDetector)
            target = "SentryService";
        else if (objectType == ObjType::FirewallAdapter)
            target = "QUERN";
        else if (objectType == ObjType::IntranetDetector)
            target = "LANKINDR";
    }
    return target;
}

} // namespace lk
