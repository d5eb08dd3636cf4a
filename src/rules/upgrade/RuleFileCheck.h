#pragma once
#include <QString>

namespace lk {

// Checks a generated rule file for well-formedness in 8072-byte pieces. The parser is never
// told that the input has ended, so only errors inside the data are found. Raises
// RuleException "打开文件错误" when the file cannot be opened and "内存不足" when no parser can
// be made.
bool ValidateRuleFile(const QString& path);

} // namespace lk
