/*
 * Maps a detector platform code to its rule directory and the three shell commands its host runs
 * around a rule upload: back up rule.xml to rule.bak, copy the uploaded rule.temp over rule.xml,
 * and copy rule.bak back over it.
 */
#include "rules/upgrade/UpgradePlatform.h"

namespace lk {

namespace {
constexpr int kWindows2000 = 3;
constexpr int kBsd = 7;
} // namespace

std::optional<UpgradePlatform> UpgradePlatformFor(int platform) {
    // Only the low byte selects the platform, so a code of 0x0107 is treated like 7; every other
    // low byte gives no entry.
    switch (platform & 0xFF) {
    case kWindows2000:
        return UpgradePlatform{
            QStringLiteral(".\\rule"),
            QStringLiteral("cmd /C copy .\\rule\\rule.xml .\\rule\\rule.bak"),
            QStringLiteral("cmd /C copy .\\rule\\rule.temp .\\rule\\rule.xml"),
            QStringLiteral("cmd /C copy .\\rule\\rule.bak .\\rule\\rule.xml"),
        };
    case kBsd:
        return UpgradePlatform{
            QStringLiteral("/usr/local/corvane/rule"),
            QStringLiteral(
                "/bin/cp /usr/local/corvane/rule/rule.xml /usr/local/corvane/rule/rule.bak"),
            QStringLiteral(
                "/bin/cp /usr/local/corvane/rule/rule.temp /usr/local/corvane/rule/rule.xml"),
            QStringLiteral(
                "/bin/cp /usr/local/corvane/rule/rule.bak /usr/local/corvane/rule/rule.xml"),
        };
    default:
        return std::nullopt;
    }
}

QString RestoreCommandFor(int platform) {
    const auto values = UpgradePlatformFor(platform);
    // An unknown platform yields an empty QString rather than a command.
    return values ? values->restoreCommand : QString();
}

} // namespace lk
