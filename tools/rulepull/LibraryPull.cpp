/*
 * Runs an update from a local folder. SourceFolder reads the source folder from the installation's
 * rulepull.conf. PullLibrary checks the default.template offered there, compares its version with
 * the installed one and copies it over through QSaveFile. Each outcome is reported as a PullResult
 * kind with one line of text, and AppendLog adds a timestamped line to the tool's log.
 */
#include "rulepull/LibraryPull.h"

#include "platform/AppFile.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"
#include "rules/files/TemplateList.h"
#include "rules/files/TemplateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace rulepull {

namespace {

// Only the first 64 KiB of the config file are read, so lines beyond that are never seen.
constexpr qint64 kMaxConfBytes = 64 * 1024;

PullResult Result(PullResult::Kind kind, const QString& text) {
    return {kind, text};
}

} // namespace

QString SourceFolder(const QString& appPath) {
    QFile conf(lk::AppFile(appPath, u"\\etc\\rulepull.conf"));
    if (!conf.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = conf.read(kMaxConfBytes).split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        // The first source= line decides: an empty value gives an empty result even when a later
        // line names a folder.
        if (!line.startsWith("source="))
            continue;
        // mid(7) skips the seven characters of "source=".
        const QString folder = QString::fromUtf8(line.mid(7)).trimmed();
        if (folder.isEmpty())
            return {};
        // A relative value such as rules resolves against appPath, giving <appPath>/rules.
        return QDir::isAbsolutePath(folder) ? folder : QDir(appPath).filePath(folder);
    }
    return {};
}

PullResult PullLibrary(const QString& appPath, const QString& sourceFolder) {
    using Kind = PullResult::Kind;
    if (sourceFolder.isEmpty())
        return Result(Kind::NoSource,
                      QStringLiteral("no update source (etc/rulepull.conf: source=DIR)"));
    const QString offered = QDir(sourceFolder).filePath(QStringLiteral("default.template"));
    if (!QFileInfo::exists(offered))
        return Result(Kind::NoSource, QStringLiteral("no library offered in ") + sourceFolder);

    // The offered library must read as a whole before it may replace the installed one.
    lk::TemplateFile reader;
    lk::RuleFileHeader newHeader;
    lk::RuleCommentMap rules;
    // Both readers must succeed and the version must be non-empty before any comparison is made.
    if (!reader.ReadRuleHeader(offered, newHeader) || !reader.ReadRuleComments(offered, rules) ||
        newHeader.rulever.isEmpty())
        return Result(Kind::Invalid,
                      QStringLiteral("offered library is not a rule template: ") + offered);

    const QString installed = lk::DefaultTemplatePath(appPath);
    lk::RuleFileHeader oldHeader;
    lk::TemplateFile().ReadRuleHeader(installed, oldHeader); // a missing library has no version
    // The update goes ahead only when the installed version sorts strictly before the offered one,
    // so an equal version gives UpToDate.
    if (!(lk::ToGbk(oldHeader.rulever) < lk::ToGbk(newHeader.rulever)))
        return Result(Kind::UpToDate, QStringLiteral("library ") + oldHeader.rulever +
                                          QStringLiteral(" is current (offered ") +
                                          newHeader.rulever + QLatin1Char(')'));

    QFile in(offered);
    if (!in.open(QIODevice::ReadOnly))
        return Result(Kind::Failed, QStringLiteral("cannot read ") + offered);
    // Written beside the old file and renamed over it: the console never sees half a library.
    QSaveFile out(installed);
    // A failed open, a write error or a failed commit leaves the installed library untouched.
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        return Result(Kind::Failed, QStringLiteral("cannot write ") + installed);
    return Result(Kind::Updated,
                  QStringLiteral("library updated from ") +
                      (oldHeader.rulever.isEmpty() ? QStringLiteral("(none)") : oldHeader.rulever) +
                      QStringLiteral(" to ") + newHeader.rulever);
}

void AppendLog(const QString& appPath, const QString& text) {
    QFile log(lk::AppFile(appPath, u"\\log\\rulepull.log"));
    // A log that cannot be opened is skipped without any report.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = lk::FormatConsoleDateTime(QDateTime::currentDateTime()) +
                         QLatin1Char(' ') + text + QLatin1Char('\n');
    log.write(line.toUtf8());
}

} // namespace rulepull
