/*
 * Writes program-wide log lines to stderr, formatted "HH:mm:ss.zzz program: text". The name and
 * the verbose and quiet switches are plain globals shared by all callers.
 */
#include "common/ToolLog.h"

#include <QDateTime>
#include <cstdio>

namespace lk::tools {

namespace {
QString g_program = QStringLiteral("tool");
bool g_verbose = false;
bool g_quiet = false;
} // namespace

void ToolLog::SetProgram(const QString& name) {
    g_program = name;
}
void ToolLog::SetVerbose(bool on) {
    g_verbose = on;
}
bool ToolLog::Verbose() {
    return g_verbose;
}
void ToolLog::SetQuiet(bool on) {
    g_quiet = on;
}

void ToolLog::Line(const QString& text) {
    // Quiet wins over verbose: Detail goes through Line, so it is silenced too.
    if (g_quiet)
        return;
    const QString line = QDateTime::currentDateTime().toString(u"HH:mm:ss.zzz") + ' ' + g_program +
                         ": " + text + '\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

void ToolLog::Detail(const QString& text) {
    if (g_verbose)
        Line(text);
}

} // namespace lk::tools
