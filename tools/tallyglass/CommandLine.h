#pragma once
#include "tallyglass/AlertFilter.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tallyglass {

// The program's command line:
//   Tallyglass [--app-path DIR]                       the window
//   Tallyglass [--app-path DIR] --export FILE.csv [--from "YYYY-MM-DD HH:MM:SS"] [--to ...]
//              [--src CIDR] [--dst CIDR] [--rule ID] [--detector ADDR] [--text WORD]
// Filter options belong to the export; each option may be given once.
struct CommandLine {
    QString appPath; // empty: the usual installation lookups
    std::optional<QString> exportFile;
    AlertFilter filter;
    bool help = false;

    struct Outcome;
    // `args` without the program name.
    static Outcome Parse(const QStringList& args);
    // `args` without the options the window toolkit takes for itself (-platform NAME, -style
    // NAME, -reverse, ..., also with two dashes), so that the command line can be checked
    // before there is a window toolkit, which needs a display.
    static QStringList WithoutToolkitOptions(const QStringList& args);
    static const char* Usage();
};

struct CommandLine::Outcome {
    std::optional<CommandLine> commandLine;
    QString error; // set when commandLine is not
};

} // namespace tallyglass
