/*
 * Checks whether a rule library is acceptable by reading its header and rule comments with the
 * template readers, recording the header's version, the number of rules and the first reason for
 * refusal. Bytes held in memory are checked through a temporary file. Versions are ordered by
 * comparing their converted 8-bit forms.
 */
#include "rulefeed/LibraryCheck.h"

#include "public/GbkText.h"
#include "rulefeed/FeedManifest.h"
#include "rules/files/TemplateFile.h"

#include <QFile>
#include <QTemporaryFile>

namespace rulefeed {

LibraryCheck CheckLibraryFile(const QString& path) {
    LibraryCheck check;
    lk::TemplateFile reader;
    lk::RuleFileHeader header;
    lk::RuleCommentMap rules;
    // A file whose header cannot be read stops here, with ok false and neither a version nor a
    // rule count set.
    if (!reader.ReadRuleHeader(path, header)) {
        check.error = QStringLiteral("cannot read the library file");
        return check;
    }
    if (!reader.ReadRuleComments(path, rules)) {
        check.error = QStringLiteral("the library is not a well-formed template");
        return check;
    }
    check.version = header.rulever;
    check.rules = qsizetype(rules.size());
    // The checks run in order and only the first failing one sets the error, so an empty version
    // hides an empty rule map.
    if (header.rulever.isEmpty())
        check.error = QStringLiteral("the library's header carries no version");
    else if (header.rulever.size() > kMaxVersionChars)
        check.error = QStringLiteral("the library's version is longer than %1 characters")
                          .arg(kMaxVersionChars);
    else if (rules.empty())
        check.error = QStringLiteral("the library holds no rules");
    check.ok = check.error.isEmpty();
    return check;
}

LibraryCheck CheckLibrary(QByteArrayView bytes) {
    // The template readers read files: the bytes are looked at through a private copy.
    QTemporaryFile file;
    // A failed open, a short write or a failed flush ends the check, because the readers would
    // then see an incomplete file.
    if (!file.open() || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        LibraryCheck check;
        check.error = QStringLiteral("cannot write a temporary file");
        return check;
    }
    return CheckLibraryFile(file.fileName());
}

bool IsNewerVersion(const QString& offered, const QString& installed) {
    return lk::ToGbk(installed) < lk::ToGbk(offered);
}

} // namespace rulefeed
