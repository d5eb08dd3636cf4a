/*
 * Joins the installation directory and a relative file path with "/" separators. A checked variant
 * refuses relative paths that could climb out of the directory.
 */
#include "platform/AppFile.h"

#include <QDir>

namespace lk {

namespace {
QString RelativePart(QStringView relativePath) {
    QString rel = relativePath.toString();
    // Backslashes become "/" first, and leading slashes are removed. This keeps the relative part
    // from restarting at the root, and makes a backslash ".." visible to the check below.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel;
}

QString Join(const QString& appPath, const QString& rel) {
    QString base = appPath;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // With an empty base, the result starts with "/", so for example "etc/class.conf" becomes
    // "/etc/class.conf".
    return QDir::cleanPath(base + QLatin1Char('/') + rel);
}
} // namespace

QString AppFile(const QString& appPath, QStringView relativePath) {
    return Join(appPath, RelativePart(relativePath));
}

std::optional<QString> AppFileChecked(const QString& appPath, QStringView relativePath) {
    const QString rel = RelativePart(relativePath);
    if (rel.contains(QChar(0)))
        return std::nullopt;
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // The component check runs on the converted text, so "a\..\b" is refused too.
        if (part == QLatin1String(".."))
            return std::nullopt;
    }
    return Join(appPath, rel);
}

} // namespace lk
