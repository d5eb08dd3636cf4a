#pragma once
#include <QByteArray>
#include <QString>

namespace lk {

class DetectorTableModel;

// Who asked for a rule upgrade: window message 1127 carries it as its second value.
enum class UpgradeAsker : qint64 { Timer = 0, Operator = 1 };

// The automatic rule upgrade of the 30-second timer: which detector, if any, gets it.
namespace UpgradeChoice {

inline constexpr quint32 kIdleCpuBelow = 30;
inline constexpr int kVersionChars = 63;

// The `value` of the `rulever` element of a rule template file (at most 63 characters);
// empty when the file is missing or has none.
QByteArray TemplateRuleVersion(const QString& templatePath);

// The first row, in table order, of a running network detector that this console manages,
// whose CPU load is below 30 and whose rule version sorts byte-wise before the template's;
// -1 when there is none.
int ChooseRow(const DetectorTableModel& table, const QByteArray& templateVersion);

} // namespace UpgradeChoice
} // namespace lk
