/*
 * Runs the export without a window. It finds the installation, opens its archive, and streams the
 * filtered rows through a CsvWriter into a QSaveFile. Each step that fails prints its reason and
 * returns 1 before any later step runs.
 */
#include "tallyglass/ExportCommand.h"

#include "logging/AlertArchiveSchema.h"
#include "tallyglass/ArchiveConnection.h"
#include "tallyglass/ArchiveReader.h"
#include "tallyglass/CsvWriter.h"
#include "tallyglass/Installation.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tallyglass {

int RunExport(const CommandLine& commandLine, QTextStream& out, QTextStream& err) {
    const QString path = commandLine.exportFile.value_or(QString());
    const QString appPath = FindInstallation(commandLine.appPath);
    if (appPath.isEmpty()) {
        err << "Tallyglass: no installation folder (--app-path DIR)\n";
        return 1;
    }
    ArchiveConnection connection(appPath);
    if (!connection.Open() || !connection.HasTable(lk::AlertArchiveSchema::kTable)) {
        err << "Tallyglass: " << connection.Reason() << '\n';
        return 1;
    }
    // Checked before opening, so a folder path gets its own message.
    if (QFileInfo(path).isDir()) {
        err << "Tallyglass: " << path << " is a folder\n";
        return 1;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        err << "Tallyglass: cannot write " << path << ": " << file.errorString() << '\n';
        return 1;
    }
    CsvWriter csv(file);
    ArchiveReader reader(connection.Database(), connection.Kind());
    qint64 rows = 0;
    if (!reader.Export(commandLine.filter, csv, rows)) {
        // cancelWriting discards the temporary file, so a failed export leaves any existing file
        // at the path untouched.
        file.cancelWriting();
        err << "Tallyglass: " << reader.Error() << '\n';
        return 1;
    }
    // The finished file replaces the path only here; a failure at this point still leaves nothing
    // half-written.
    if (!file.commit()) {
        err << "Tallyglass: cannot write " << path << ": " << file.errorString() << '\n';
        return 1;
    }
    out << rows << " rows written to " << path << '\n';
    return 0;
}

} // namespace tallyglass
