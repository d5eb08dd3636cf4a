#pragma once
#include <QString>
#include <QStringList>

namespace lk {

// Starts the companion programs that live in the installation's bin folder. They are
// started directly (never through a shell) and run on their own; the console does not
// wait for them or talk to them.
class Launcher {
public:
    // `name` is the program's file name as the menus give it; a ".exe" ending is dropped.
    // False when the name is not a plain file name, the program is missing or not
    // executable, or it could not be started. `pid`, when given, receives the process id.
    static bool StartCompanion(const QString& appPath, const QString& name,
                               const QStringList& args = {}, qint64* pid = nullptr);
    // Whether the process a start reported is still running (0: never started).
    static bool IsRunning(qint64 pid);
    // The path StartCompanion would run, or empty for a name that is not a plain file name.
    static QString CompanionPath(const QString& appPath, const QString& name);
};

} // namespace lk
