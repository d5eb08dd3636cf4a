#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace lk {

// What the alert archive does, from \etc\archive.conf.
struct ArchiveSettings {
    static constexpr int kDefaultRetentionDays = 90;
    static constexpr int kMaxRetentionDays = 36500;
    static constexpr qsizetype kDefaultQueueLimit = 100000;
    static constexpr qsizetype kMinQueueLimit = 100;
    static constexpr qsizetype kMaxQueueLimit = 2000000;

    bool enabled = true;
    int retentionDays = kDefaultRetentionDays; // 0: alerts are kept for ever
    qsizetype queueLimit = kDefaultQueueLimit; // alerts waiting for the database at most
};

// \etc\archive.conf: small "key=value" text, one setting a line, keys in any letter case,
// blanks around keys and values ignored, lines starting with '#' or ';' are comments:
//   enabled=1           1/0, true/false, yes/no, on/off
//   retention_days=90   0 (keep for ever) to 36500
//   queue_limit=100000  100 to 2000000
// A missing file gives the defaults. A value that does not parse or lies out of range keeps
// the default and is named in `problems`; unknown keys are named there too. Only the first
// kMaxBytes of the file are read.
class ArchiveConf {
public:
    static constexpr qsizetype kMaxBytes = 64 * 1024;
    static constexpr qsizetype kMaxLineChars = 1024;

    static ArchiveSettings Parse(QByteArrayView text, QStringList* problems = nullptr);
    static ArchiveSettings Read(const QString& path, QStringList* problems = nullptr);
};

} // namespace lk
