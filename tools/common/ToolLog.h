#pragma once
#include <QString>

namespace lk::tools {

// One line per event on stderr, prefixed with the time and the program's name. Tests may
// silence it or capture the lines.
class ToolLog {
public:
    static void SetProgram(const QString& name);
    static void SetVerbose(bool on);
    static bool Verbose();
    static void SetQuiet(bool on);
    static void Line(const QString& text);
    // Only with --verbose.
    static void Detail(const QString& text);
};

} // namespace lk::tools
