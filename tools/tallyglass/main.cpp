// Tallyglass: the log analysis program the console starts from its bin folder ("日志分析").
//   Tallyglass [--app-path DIR]                      the window
//   Tallyglass [--app-path DIR] --export FILE.csv [filters]   the export, without a window
// Exit codes of the export: 0 done, 1 the database cannot be read, 2 bad arguments.
#include "tallyglass/AnalysisWindow.h"
#include "tallyglass/CommandLine.h"
#include "tallyglass/ExportCommand.h"
#include "tallyglass/Installation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

// The checks of the command line, the export and the help need no display: they run without
// a GUI application. Returns the exit code, or nothing when the window is to open.
std::optional<int> RunWithoutWindow(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto outcome = tallyglass::CommandLine::Parse(
        tallyglass::CommandLine::WithoutToolkitOptions(app.arguments().mid(1)));
    if (!outcome.commandLine) {
        err << "Tallyglass: " << outcome.error << '\n' << tallyglass::CommandLine::Usage();
        return 2;
    }
    if (outcome.commandLine->help) {
        out << tallyglass::CommandLine::Usage();
        return 0;
    }
    if (outcome.commandLine->exportFile)
        return tallyglass::RunExport(*outcome.commandLine, out, err);
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> code = RunWithoutWindow(argc, argv))
        return *code;
    QApplication app(argc, argv);
    const auto outcome = tallyglass::CommandLine::Parse(app.arguments().mid(1));
    if (!outcome.commandLine) {
        std::fprintf(stderr, "Tallyglass: %s\n%s", outcome.error.toLocal8Bit().constData(),
                     tallyglass::CommandLine::Usage());
        return 2;
    }
    const QString appPath = tallyglass::FindInstallation(outcome.commandLine->appPath);
    if (appPath.isEmpty()) {
        QMessageBox::warning(nullptr, QStringLiteral("日志分析"),
                             QStringLiteral("找不到安装目录（--app-path DIR）"));
        return 1;
    }
    tallyglass::AnalysisWindow window(appPath);
    window.show();
    window.Start();
    return app.exec();
}
