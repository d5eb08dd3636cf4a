// rulepull: brings a newer rule library into an installation from its signed feed.
//   rulepull [-auto] [--app-path DIR]
// The console starts it from the installation's bin folder ("在线升级...", with a small window
// that shows the progress and the result), the scheduler with -auto (no window). The feed and
// how to reach it are in etc/rulepull.conf, the feed's public key is etc/rulefeed.pub. Every
// run leaves one line in log/rulepull.log and on standard error. Exit status: 0 updated or
// already current, 1 failed (nothing installed), 2 bad arguments or configuration.
#include "rulepull/LibraryUpdate.h"
#include "rulepull/PullWindow.h"

#include "platform/AppPath.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kUsage = "usage: rulepull [-auto] [--app-path DIR]\n";

// Without --app-path or the usual lookups, the installation is the parent of the bin folder
// the tool was started in.
QString InstallationFromWorkingDir() {
    QDir dir = QDir::current();
    if (dir.dirName() == u"bin" && dir.cdUp() && QFileInfo(dir.filePath("template")).isDir())
        return dir.absolutePath();
    return {};
}

// A window needs a display; started from a terminal without one, the tool reports on stderr.
bool CanShowWindow() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Say(const QString& line) {
    std::fprintf(stderr, "rulepull: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char* argv[]) {
    bool automatic = false;
    for (int i = 1; i < argc; ++i)
        automatic = automatic || std::strcmp(argv[i], "-auto") == 0;
    const bool window = !automatic && CanShowWindow();
    std::unique_ptr<QCoreApplication> app = window ? std::make_unique<QApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);

    QStringList args = app->arguments().mid(1);
    args.removeAll(QStringLiteral("-auto"));
    QString option;
    if (const qsizetype at = args.indexOf(QStringLiteral("--app-path")); at >= 0) {
        if (at + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        option = args.at(at + 1);
        args.remove(at, 2);
    }
    if (!args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const lk::AppPath resolved = lk::AppPath::Resolve(option);
    const QString appPath = resolved.Ok() ? resolved.Dir() : InstallationFromWorkingDir();
    if (appPath.isEmpty()) {
        Say(QStringLiteral("no installation directory (--app-path DIR)"));
        return 2;
    }

    rulepull::LibraryUpdate update(appPath);
    QObject::connect(&update, &rulepull::LibraryUpdate::finished, app.get(),
                     [&](const rulepull::PullResult& result) {
                         const QString line =
                             (automatic ? QStringLiteral("[auto] ") : QString()) + result.Text();
                         rulepull::AppendLog(appPath, line);
                         Say(line);
                         if (!window)
                             QCoreApplication::exit(result.ExitCode());
                     });
    std::unique_ptr<rulepull::PullWindow> shown;
    if (window) {
        shown = std::make_unique<rulepull::PullWindow>(update);
        shown->show();
    }
    QTimer::singleShot(0, &update, &rulepull::LibraryUpdate::Start);
    const int status = app->exec();
    return window ? update.Result().ExitCode() : status;
}
