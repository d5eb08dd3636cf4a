#pragma once
#include "rules/files/RuleTypes.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace lk {

// The header texts of a library as the editor and the upgrade hold them (8-bit).
struct RuleHeaderTexts {
    QByteArray rulever;
    QByteArray lastupdate;
    QByteArray modelname;
};

// Called with the running count of rule elements read so far (0 at the root element).
using RuleLoadProgress = std::function<void(int count)>;

// Reads a template file into 8-bit header texts and a rule map (both emptied first). A header
// element gives the value of its first attribute, whatever its name; a rule without an event
// name is left out. What was read before a parse error stays. False when the file cannot be
// opened or is not well formed.
bool LoadRuleMap(const QString& path, RuleHeaderTexts& header, RuleMap& map,
                 const RuleLoadProgress& progress = {});

// The template file form with "/>" on rule lines, every empty value written as one blank.
// Raises RuleException "打开文件错误" when the file cannot be written.
void SaveTemplateFile(const QString& path, const RuleHeaderTexts& header, const RuleMap& map);
QByteArray SavedTemplateBytes(const RuleHeaderTexts& header, const RuleMap& map);

} // namespace lk
