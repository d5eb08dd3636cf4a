#include "platform/Launcher.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>

namespace lk {

QString Launcher::CompanionPath(const QString& appPath, const QString& name) {
    QString file = name;
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        file.chop(4);
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
        file.contains(QChar(0)))
        return {};
    return AppFile(appPath, InstallPaths::kBin.toString() + QLatin1Char('/') + file);
}

bool Launcher::StartCompanion(const QString& appPath, const QString& name, const QStringList& args,
                              qint64* pid) {
    const QString program = CompanionPath(appPath, name);
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, args, info.absolutePath(), pid);
}

bool Launcher::IsRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    // Started detached, the program is not our child: signal 0 only asks whether it exists,
    // and a program that ended but was not yet reaped ("Z" in its status) has ended.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

} // namespace lk
