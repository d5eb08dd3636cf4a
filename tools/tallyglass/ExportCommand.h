#pragma once
#include "tallyglass/CommandLine.h"

#include <QTextStream>

namespace tallyglass {

// The export without a window: the rows of the command line's filter from the installation's
// log database into the CSV file, which appears only when it is complete. Prints the number
// of rows written on `out`; the reason of a failure on `err`. Returns the exit code: 0 done,
// 1 when the database cannot be read or the file cannot be written.
int RunExport(const CommandLine& commandLine, QTextStream& out, QTextStream& err);

} // namespace tallyglass
