/*
 * Reads and writes the key file as key=value lines, keeping the struct's defaults for a missing
 * file or line. Load refuses a file that group or others may read or write before handing its text
 * to Parse. Save writes all three values at once.
 */
#include "accounts/core/AuditKeys.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lk {

QString AuditKeys::FilePath(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kAuditKeys);
}

std::optional<AuditKeys> AuditKeys::Parse(const QByteArray& text) {
    AuditKeys keys;
    // Lines are trimmed, so a trailing carriage return is dropped. Blank and '#' lines are
    // skipped, unknown keys are ignored, and a repeated key keeps its last value.
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line with no '=', or one that starts with it, rejects the whole file.
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "passwordkey") {
            if (value.size() != kPasswordKeyLength)
                return std::nullopt;
            keys.passwordKey = value;
        } else if (key == "certprefix") {
            // The prefix length is counted in decoded characters; the other two values are counted
            // in bytes.
            const QString prefix = QString::fromUtf8(value);
            if (prefix.size() != kCertPrefixLength)
                return std::nullopt;
            keys.certPrefix = prefix;
        } else if (key == "rulekey") {
            if (value.size() != kRuleKeyLength)
                return std::nullopt;
            keys.ruleKey = value;
        }
    }
    return keys;
}

std::optional<AuditKeys> AuditKeys::Load(const QString& appPath) {
    const QString path = FilePath(appPath);
    QFile file(path);
    if (!file.exists())
        return AuditKeys{};
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (QFileInfo(path).permissions() & open)
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 KiB are read, and anything after that is ignored.
    return Parse(file.read(64 * 1024));
}

bool AuditKeys::Save(const QString& appPath) const {
    QSaveFile file(FilePath(appPath));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes a temporary file and renames it on commit. The permissions are set before
    // writing and again on the final path, and either commit or that second step failing makes
    // Save return false.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write("passwordkey=" + passwordKey + "\ncertprefix=" + certPrefix.toUtf8() +
               "\nrulekey=" + ruleKey + "\n");
    return file.commit() && QFile::setPermissions(FilePath(appPath),
                                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace lk
