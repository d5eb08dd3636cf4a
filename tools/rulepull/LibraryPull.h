#pragma once
#include <QString>

namespace rulepull {

// One update run: the installation's system template is replaced by the one in the update
// source folder when that one is a well-formed template whose version sorts after the
// installed one (byte by byte, as the detectors' versions are compared).
struct PullResult {
    enum class Kind { Updated, UpToDate, NoSource, Invalid, Failed };
    Kind kind = Kind::Failed;
    QString text; // one line for the tool's log
};

// The update source folder named by `source=DIR` in <install>/etc/rulepull.conf (a relative
// folder is taken from the installation); empty when the file or the line is missing.
QString SourceFolder(const QString& appPath);

PullResult PullLibrary(const QString& appPath, const QString& sourceFolder);

// Appends "<date time> <text>" to <install>/log/rulepull.log.
void AppendLog(const QString& appPath, const QString& text);

} // namespace rulepull
