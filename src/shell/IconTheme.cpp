#include "shell/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lk {

bool IconTheme::Use(const QString& appPath) {
    // The installation's own copy first, then what the desktop names, then the system folders
    // (a session without a desktop may name none of them).
    const QString own = QDir(appPath).filePath(QStringLiteral("share/icons"));
    const QStringList system = {QStringLiteral("/usr/local/share/icons"),
                                QStringLiteral("/usr/share/icons")};
    QStringList paths = {own};
    for (const QString& path : QIcon::themeSearchPaths())
        if (path != own && !system.contains(path))
            paths.append(path);
    paths.append(system);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    const QString name = QString::fromLatin1(kName);
    for (const QString& dir : paths) {
        if (QFileInfo::exists(QDir(dir).filePath(name + QStringLiteral("/index.theme")))) {
            QIcon::setThemeName(name);
            return true;
        }
    }
    return false;
}

QIcon IconTheme::Named(const char* name, const QIcon& fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace lk
