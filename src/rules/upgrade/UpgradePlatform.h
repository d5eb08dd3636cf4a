#pragma once
#include <QString>
#include <optional>

namespace lk {

// Where a detector keeps its rules and the commands its host runs to back them up, install an
// uploaded file and restore the backup. Only the platforms listed here take an upload.
struct UpgradePlatform {
    QString targetDir;
    QString backupCommand;
    QString installCommand;
    QString restoreCommand;
};

// The values of a platform code (low byte), or none when rules cannot be uploaded to it.
std::optional<UpgradePlatform> UpgradePlatformFor(int platform);
// The roll-back command of a platform: empty where there is none.
QString RestoreCommandFor(int platform);

} // namespace lk
