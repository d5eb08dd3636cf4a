/*
 * Picks which detector gets the timer-driven rule upgrade by comparing each eligible row's rule
 * version with the version read from the rule template's header.
 */
#include "detectors/UpgradeChoice.h"
#include "public/TemplateHeader.h"

#include "detectors/DetectorTableModel.h"
#include "messaging/MessageTypes.h"
#include "public/GbkText.h"

namespace lk::UpgradeChoice {

QByteArray TemplateRuleVersion(const QString& templatePath) {
    const std::optional<RuleFileHeader> header = ReadTemplateHeader(templatePath, kVersionChars);
    return header ? ToGbk(header->rulever) : QByteArray();
}

int ChooseRow(const DetectorTableModel& table, const QByteArray& templateVersion) {
    for (int row = 0; row < table.RowCount(); ++row) {
        const DetectorRow& r = table.Row(row);
        if (r.objectType != ObjType::NetworkDetector || r.state != DetectorState::Running ||
            r.console != ConsoleRole::Master || r.cpu >= kIdleCpuBelow)
            continue;
        // QByteArray compares byte by byte, so versions order as text: "10" sorts before "9", and
        // an empty template version matches no row.
        if (r.ruleVersion < templateVersion)
            return row;
    }
    return -1;
}

} // namespace lk::UpgradeChoice
