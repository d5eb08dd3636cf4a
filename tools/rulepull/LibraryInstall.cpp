/*
 * Reads the installed library's version and replaces the installed library, first copying the
 * previous file to a .bak file. Both writes go through QSaveFile, so a target is replaced only on
 * commit.
 */
#include "rulepull/LibraryInstall.h"

#include "rules/files/TemplateFile.h"
#include "rules/files/TemplateList.h"

#include <QFile>
#include <QSaveFile>

namespace rulepull {

namespace {

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // A short write skips commit, and QSaveFile then discards its temporary file, leaving the
    // target as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QString InstalledVersion(const QString& appPath) {
    lk::RuleFileHeader header;
    lk::TemplateFile().ReadRuleHeader(lk::DefaultTemplatePath(appPath), header);
    return header.rulever;
}

std::optional<QString> InstallLibrary(const QString& appPath, const QByteArray& library) {
    const QString installed = lk::DefaultTemplatePath(appPath);
    QFile old(installed);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + installed;
        // The backup is written before the new library, so a failed backup stops the install with
        // the old library still in place.
        if (!WriteWhole(installed + QStringLiteral(".bak"), old.readAll()))
            return QStringLiteral("cannot write ") + installed + QStringLiteral(".bak");
    }
    if (!WriteWhole(installed, library))
        return QStringLiteral("cannot write ") + installed;
    return std::nullopt;
}

} // namespace rulepull
