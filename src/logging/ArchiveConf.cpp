/*
 * Reads the archive settings from a small key=value file into ArchiveSettings. Read checks that
 * the path is a plain file and hands at most kMaxBytes to Parse. Parse walks the text line by
 * line, applies each recognised key and collects a problem text for any line it cannot use.
 * Neither method fails: the result always starts from the defaults.
 */
#include "logging/ArchiveConf.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace lk {

namespace {

// Case-insensitive match against the accepted words. Anything else, an empty value included, gives
// no value.
std::optional<bool> ParseSwitch(QStringView value) {
    for (const char* yes : {"1", "true", "yes", "on"})
        if (value.compare(QLatin1StringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"0", "false", "no", "off"})
        if (value.compare(QLatin1StringView(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

std::optional<qint64> ParseCount(QStringView value, qint64 low, qint64 high) {
    bool ok = false;
    // Base 10 only, so "0x10" or "1e3" fail, as does a number too large for qint64. The range
    // check follows: 50 fails against a low bound of 100.
    const qint64 n = value.toLongLong(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

ArchiveSettings ArchiveConf::Parse(QByteArrayView text, QStringList* problems) {
    ArchiveSettings settings;
    // Problems are collected only when a list was passed. Each names the file and the 1-based line
    // number, and comment lines are counted too.
    auto note = [problems](int line, const QString& what) {
        if (problems)
            problems->append(QStringLiteral("archive.conf:%1: %2").arg(line).arg(what));
    };
    // Cut to kMaxBytes before decoding, so a buffer passed straight to Parse is bounded like a
    // file read.
    const QString all = QString::fromUtf8(text.first(std::min(text.size(), kMaxBytes)));
    int number = 0;
    for (QStringView raw : QStringView(all).split(u'\n')) {
        ++number;
        // Trimming also drops a trailing '\r', so files with CRLF line ends parse the same way.
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.size() > kMaxLineChars) {
            note(number, QStringLiteral("line too long"));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // The index is -1 when there is no '='. It is 0 when the line starts with '=' and so has
        // no key.
        if (eq <= 0) {
            note(number, QStringLiteral("no key=value"));
            continue;
        }
        const QStringView key = line.first(eq).trimmed();
        const QStringView value = line.sliced(eq + 1).trimmed();
        const auto is = [&key](const char* name) {
            return key.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
        };
        // A later line with the same key overrides an earlier one. A bad value leaves the setting
        // as it was, either the default or a value set by an earlier line.
        if (is("enabled")) {
            if (const auto on = ParseSwitch(value))
                settings.enabled = *on;
            else
                note(number, QStringLiteral("enabled takes 1 or 0"));
        } else if (is("retention_days")) {
            if (const auto days = ParseCount(value, 0, ArchiveSettings::kMaxRetentionDays))
                settings.retentionDays = int(*days);
            else
                note(number, QStringLiteral("retention_days takes 0 to %1")
                                 .arg(ArchiveSettings::kMaxRetentionDays));
        } else if (is("queue_limit")) {
            if (const auto limit = ParseCount(value, ArchiveSettings::kMinQueueLimit,
                                              ArchiveSettings::kMaxQueueLimit))
                settings.queueLimit = qsizetype(*limit);
            else
                note(number, QStringLiteral("queue_limit takes %1 to %2")
                                 .arg(ArchiveSettings::kMinQueueLimit)
                                 .arg(ArchiveSettings::kMaxQueueLimit));
        } else {
            note(number, QStringLiteral("unknown key"));
        }
    }
    return settings;
}

ArchiveSettings ArchiveConf::Read(const QString& path, QStringList* problems) {
    // A plain file only: a pipe or a device would hold the start-up.
    QFile file(path);
    // A missing or unreadable file gives the defaults and adds no problem.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return Parse(file.read(kMaxBytes), problems);
}

} // namespace lk
