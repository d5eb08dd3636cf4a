#include "shell/RuleAgeTip.h"

#include "public/ConsoleDateTime.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"
#include "public/WebAddresses.h"

#include <QFile>

namespace lk {

namespace {
constexpr int kHeaderBytes = 2048; // the header elements stand at the start of the file
} // namespace

QString RuleAgeTip::Text() {
    return QStringLiteral("您的规则库已经超过30天没有升级.新的规则库能够及时的帮助您侦测到最新的网络攻击."
                          "请访问 %1 获得最新的升级文件")
        .arg(QLatin1String(WebAddresses::kProductUpdate));
}

bool RuleAgeTip::IsDue(const QDateTime& lastUpdate, const QDateTime& now) {
    return lastUpdate.isValid() && lastUpdate < now.addDays(-kMaxAgeDays);
}

QDateTime RuleAgeTip::TemplateLastUpdate(const QString& templatePath) {
    QString text;
    XmlReader reader([&](const QString& name, const XmlAttributes& attrs) {
        if (SameText(name, u"lastupdate") && !attrs.isEmpty())
            text = attrs.first().value;
    });
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the beginning is read, so a document cut short there is no error.
    reader.ParseBuffer(file.read(kHeaderBytes), false);
    const auto parsed = ParseConsoleDateTime(text);
    return parsed ? *parsed : QDateTime();
}

} // namespace lk
