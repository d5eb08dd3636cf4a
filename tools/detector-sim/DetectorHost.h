#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace lk::tools {

// What a detector's host looks like from the outside: which program or service starts a
// detector of a given object type, and how the paths the console names map into the folder
// that stands in for the host's file system.
namespace DetectorHost {

// Platforms whose host runs the Windows service rules and copy commands; the others are Unix.
bool IsWindows(int platform);
bool IsUnix(int platform);

// The body of the start message for a detector (empty: no body).
QByteArray StartTarget(int platform, int objectType);

// The rule folder as the console names it on this platform.
QString RuleFolder(int platform);

} // namespace DetectorHost

// The folder that stands in for one host's file system. Unix paths under the program roots
// ("/usr/local/corvane", "/firewall") and Windows paths relative to the program folder (".\rule")
// map into it; anything else (another drive, "..", a path outside the roots) maps to nothing.
class Sandbox {
public:
    Sandbox(QString root, int platform);

    const QString& Root() const { return root_; }
    int Platform() const { return platform_; }
    std::optional<QString> Map(const QString& hostPath) const;
    QString LocalRuleFolder() const { return *Map(DetectorHost::RuleFolder(platform_)); }

private:
    QString root_;
    int platform_;
};

// The one kind of command a detector host runs for the console: a file copy, written as the
// host's copy command ("cmd /C copy SRC DST" on Windows, "/bin/cp SRC DST" on Unix). Anything
// else is refused; the copy itself is done as a file copy inside the sandbox, never by a shell.
class CopyCommand {
public:
    // The source and target of a copy command for this platform, or nothing.
    static std::optional<std::pair<QString, QString>> Parse(const QString& line, int platform);
    // Parses, maps both paths and copies. False with a reason when refused or failed.
    static bool Run(const QString& line, const Sandbox& sandbox, QString* why);
};

} // namespace lk::tools
