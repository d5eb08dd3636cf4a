#include "detectors/UpgradeChoice.h"

#include "detectors/DetectorTableModel.h"
#include "messaging/MessageTypes.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"

#include <QFile>

namespace lk::UpgradeChoice {

namespace {
constexpr int kHeaderBytes = 2048; // the header elements stand at the start of the file
}

QByteArray TemplateRuleVersion(const QString& templatePath) {
    QString version;
    bool found = false;
    XmlReader reader([&](const QString& name, const XmlAttributes& attrs) {
        if (found || !SameText(name, u"rulever"))
            return;
        for (const auto& a : attrs)
            if (SameText(a.name, u"value")) {
                version = a.value.left(kVersionChars);
                found = true;
            }
    });
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    reader.ParseBuffer(file.read(kHeaderBytes), false);
    return ToGbk(version);
}

int ChooseRow(const DetectorTableModel& table, const QByteArray& templateVersion) {
    for (int row = 0; row < table.RowCount(); ++row) {
        const DetectorRow& r = table.Row(row);
        if (r.objectType != ObjType::NetworkDetector || r.state != DetectorState::Running ||
            r.console != ConsoleRole::Master || r.cpu >= kIdleCpuBelow)
            continue;
        if (r.ruleVersion < templateVersion)
            return row;
    }
    return -1;
}

} // namespace lk::UpgradeChoice
