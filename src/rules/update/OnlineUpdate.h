#pragma once
#include "rules/files/RuleTypes.h"

#include <QString>
#include <optional>

class QWidget;

namespace lk {

// The online update tool is a companion program; the console only starts it and reports on
// the library it keeps in \template\default.template.
namespace OnlineUpdate {

inline constexpr const char* kToolName = "rulepull.exe";
inline constexpr const char* kAutoArgument = "-auto";

// Where the tool is installed.
QString ToolPath(const QString& appPath);
// Starts the tool without arguments and without waiting; false when it could not start.
bool Start(const QString& appPath);
// The header of the system template; nothing when the file cannot be opened.
std::optional<RuleFileHeader> ReadLibraryInfo(const QString& appPath);

} // namespace OnlineUpdate

// "信息": the version and the last update of the console's rule library.
class RuleLibraryInfoDialog;
// Opens the information dialog modally; false (nothing shown) when the template is missing.
bool ShowRuleLibraryInfo(QWidget* parent, const QString& appPath);

} // namespace lk
