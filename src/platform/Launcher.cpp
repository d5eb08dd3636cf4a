#include "platform/Launcher.h"

#include "platform/AppFile.h"

#include <QFileInfo>
#include <QProcess>

namespace lk {

QString Launcher::CompanionPath(const QString& appPath, const QString& name) {
    QString file = name;
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        file.chop(4);
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
        file.contains(QChar(0)))
        return {};
    return AppFile(appPath, QStringLiteral("bin/") + file);
}

bool Launcher::StartCompanion(const QString& appPath, const QString& name,
                              const QStringList& args) {
    const QString program = CompanionPath(appPath, name);
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, args, info.absolutePath());
}

} // namespace lk
