#pragma once
#include <QString>

namespace rulepull {

// The outcome of one update run.
struct PullResult {
    enum class Kind {
        Updated,   // a newer library was installed
        UpToDate,  // the feed offers the installed version
        Failed,    // nothing was installed; `reason` says why
        BadConfig, // the installation's configuration or key cannot be used
    };
    Kind kind = Kind::Failed;
    QString installed; // the version installed before the run ("" when there was none)
    QString offered;   // the version the feed announced ("" when not known)
    QString reason;    // why the run failed

    // The one line of the log and the standard error output.
    QString Text() const;
    // The tool's exit status: 0 updated or already current, 1 failed, 2 configuration.
    int ExitCode() const;
};

// Appends "<date time> <text>" to <install>/log/rulepull.log.
void AppendLog(const QString& appPath, const QString& text);

} // namespace rulepull
