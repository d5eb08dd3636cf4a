#pragma once
#include <QString>
#include <optional>

namespace lk {

// The three header values of a rule library file ("rulever", "lastupdate", "modelname", each
// an element with a "value" attribute near the start of the file): each holds at most the
// number of characters below (the reader cuts longer values).
struct RuleFileHeader {
    static constexpr qsizetype kRuleVerChars = 31;
    static constexpr qsizetype kLastUpdateChars = 31;
    static constexpr qsizetype kModelNameChars = 63;
    // The header stands at the start of the file: only this much is read.
    static constexpr qsizetype kHeaderBytes = 2048;
    QString rulever;
    QString lastupdate;
    QString modelname;
};

// Reads a library file's header: the first 2048 bytes, whatever the parser thinks of the rest.
// Nothing when the file cannot be opened; values that are not there stay empty. The version is
// cut at `ruleverChars` (the automatic upgrade compares up to 63 characters).
std::optional<RuleFileHeader>
ReadTemplateHeader(const QString& path, qsizetype ruleverChars = RuleFileHeader::kRuleVerChars);

} // namespace lk
