// rulepull: brings a newer rule library into an installation.
//   rulepull [-auto] [--app-path DIR]
// The console starts it from the installation's bin folder (the scheduler with -auto). It
// takes the library from the folder named in etc/rulepull.conf (`source=DIR`) when that one's
// version sorts after the installed one's; the automatic rule upgrade then carries it on to
// the detectors. Every run leaves one line in log/rulepull.log.
#include "rulepull/LibraryPull.h"

#include "platform/AppPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// Without --app-path or the usual lookups, the installation is the parent of the bin folder
// the tool was started in.
QString InstallationFromWorkingDir() {
    QDir dir = QDir::current();
    if (dir.dirName() == u"bin" && dir.cdUp() && QFileInfo(dir.filePath("template")).isDir())
        return dir.absolutePath();
    return {};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool automatic = args.removeAll(QStringLiteral("-auto")) > 0;
    QString option;
    if (const qsizetype at = args.indexOf(QStringLiteral("--app-path")); at >= 0) {
        if (at + 1 >= args.size()) {
            std::fputs("usage: rulepull [-auto] [--app-path DIR]\n", stderr);
            return 2;
        }
        option = args.at(at + 1);
        args.remove(at, 2);
    }
    if (!args.isEmpty()) {
        std::fputs("usage: rulepull [-auto] [--app-path DIR]\n", stderr);
        return 2;
    }
    lk::AppPath resolved = lk::AppPath::Resolve(option);
    const QString appPath = resolved.Ok() ? resolved.Dir() : InstallationFromWorkingDir();
    if (appPath.isEmpty()) {
        std::fputs("rulepull: no installation directory (--app-path DIR)\n", stderr);
        return 1;
    }
    const rulepull::PullResult result =
        rulepull::PullLibrary(appPath, rulepull::SourceFolder(appPath));
    const QString line = (automatic ? QStringLiteral("[auto] ") : QString()) + result.text;
    rulepull::AppendLog(appPath, line);
    std::fprintf(stderr, "rulepull: %s\n", line.toUtf8().constData());
    using Kind = rulepull::PullResult::Kind;
    return result.kind == Kind::Updated || result.kind == Kind::UpToDate ? 0 : 1;
}
