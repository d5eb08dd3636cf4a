/*
 * Finds the installation directory a companion program works on, from an explicit choice, the
 * folder it was started in, or the system setting.
 */
#include "companion/Installation.h"

#include "platform/AppPath.h"

#include <QDir>
#include <QFileInfo>

namespace lk::companion {

namespace {

QString ParentOfBin(const QString& dirPath) {
    if (dirPath.isEmpty())
        return {};
    // Cleaned and made absolute first, so a relative working folder such as "." or "bin/" is
    // judged by its real name.
    QDir dir(QDir::cleanPath(QFileInfo(dirPath).absoluteFilePath()));
    if (dir.dirName() != QLatin1String("bin") || !dir.cdUp())
        return {};
    // Example: /opt/app/bin gives /opt/app only when /opt/app/etc exists as a folder.
    return QFileInfo(dir.filePath(QStringLiteral("etc"))).isDir() ? dir.absolutePath() : QString();
}

} // namespace

QCommandLineOption AppPathOption() {
    return QCommandLineOption(QStringLiteral("app-path"),
                              QStringLiteral("Installation directory of the console."),
                              QStringLiteral("DIR"));
}

QString FindInstallation(const QString& optionValue, const QString& workingDir,
                         const QString& programPath) {
    // An option or the environment variable takes precedence, and the folders are not searched
    // then.
    if (!optionValue.isEmpty() || qEnvironmentVariableIsSet(AppPath::kEnvironmentName))
        return AppPath::Resolve(optionValue).Dir();
    if (const QString dir = ParentOfBin(workingDir); !dir.isEmpty())
        return dir;
    // The program's own folder as it was started (a link into bin is not followed).
    if (const QString dir = ParentOfBin(QFileInfo(programPath).path()); !dir.isEmpty())
        return dir;
    return AppPath::Resolve(QString()).Dir();
}

} // namespace lk::companion
