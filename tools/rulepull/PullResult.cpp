#include "rulepull/PullResult.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "public/ConsoleDateTime.h"

#include <QDateTime>
#include <QFile>

namespace rulepull {

QString PullResult::Text() const {
    switch (kind) {
    case Kind::Updated:
        return QStringLiteral("library updated from ") +
               (installed.isEmpty() ? QStringLiteral("(none)") : installed) +
               QStringLiteral(" to ") + offered;
    case Kind::UpToDate:
        return QStringLiteral("library ") + installed + QStringLiteral(" is current");
    case Kind::Failed:
        return QStringLiteral("update failed, nothing installed: ") + reason;
    case Kind::BadConfig:
        return QStringLiteral("cannot update: ") + reason;
    }
    return reason;
}

int PullResult::ExitCode() const {
    switch (kind) {
    case Kind::Updated:
    case Kind::UpToDate:
        return 0;
    case Kind::Failed:
        return 1;
    case Kind::BadConfig:
        return 2;
    }
    return 1;
}

void AppendLog(const QString& appPath, const QString& text) {
    QFile log(lk::AppFile(appPath, lk::InstallPaths::kRulePullLog));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = lk::FormatConsoleDateTime(QDateTime::currentDateTime()) +
                         QLatin1Char(' ') + text + QLatin1Char('\n');
    log.write(line.toUtf8());
}

} // namespace rulepull
