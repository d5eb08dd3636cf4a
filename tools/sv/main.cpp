// sv: the TCP session viewer the console starts from its bin folder ("显示当前的TCP SESSION
// 信息"). Shows the sessions recorded in log/tcpsession.xml and follows the file while the
// console appends to it.
//
//   sv [--app-path DIR] [--file PATH]
#include "companion/Installation.h"
#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "sv/SessionViewer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sv"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the recorded TCP sessions of an installation (log/tcpsession.xml)."));
    parser.addHelpOption();
    const QCommandLineOption appPathOption = lk::companion::AppPathOption();
    const QCommandLineOption fileOption(QStringLiteral("file"),
                                        QStringLiteral("Another session log file to show."),
                                        QStringLiteral("PATH"));
    parser.addOptions({appPathOption, fileOption});
    parser.process(app);

    QString path = parser.value(fileOption);
    if (path.isEmpty()) {
        const QString appPath = lk::companion::FindInstallation(
            parser.value(appPathOption), QDir::currentPath(), QString::fromLocal8Bit(argv[0]));
        if (appPath.isEmpty()) {
            std::fprintf(stderr, "sv: no installation directory (--app-path DIR)\n");
            return 1;
        }
        path = lk::AppFile(appPath, lk::InstallPaths::kSessionLog);
    }
    sv::SessionViewer viewer(path);
    viewer.show();
    return QApplication::exec();
}
