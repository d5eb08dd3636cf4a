#pragma once
#include <QCommandLineOption>
#include <QString>

namespace lk::companion {

// The option every companion program takes, as the console does.
QCommandLineOption AppPathOption();

// The installation a companion works on: --app-path, else LARKSPUR_APP_PATH, else the parent
// of the bin folder it was started from (the console starts its companions as AppPath/bin/NAME
// with bin as the working folder; the parent counts only when it has an etc folder), else the
// system setting (platform/AppPath). Empty when none is found.
QString FindInstallation(const QString& optionValue, const QString& workingDir,
                         const QString& programPath);

} // namespace lk::companion
