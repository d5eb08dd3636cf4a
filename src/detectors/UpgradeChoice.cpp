#include "detectors/UpgradeChoice.h"

#include "detectors/DetectorTableModel.h"
#include "messaging/MessageCatalog.h"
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
    using T = DetectorTableModel;
    const QString running = QString::fromUtf8(MessageCatalog::LinkStateNames[0]);
    const QString master = MessageCatalog::Message(34);
    for (int row = 0; row < table.RowCount(); ++row) {
        if (T::ObjectTypeCode(table.Text(row, T::ColType)) != ObjType::NetworkDetector ||
            table.Text(row, T::ColState) != running || table.Text(row, T::ColConsole) != master ||
            table.BarValue(row, T::ColCpu) >= kIdleCpuBelow)
            continue;
        if (ToGbk(table.Text(row, T::ColRuleVersion)) < templateVersion)
            return row;
    }
    return -1;
}

} // namespace lk::UpgradeChoice
