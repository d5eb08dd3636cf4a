/*
 * Decides from a template file's lastupdate field whether the rule-library tip is due, and
 * supplies the tip text with the update address filled in.
 */
#include "shell/RuleAgeTip.h"
#include "public/TemplateHeader.h"

#include "public/ConsoleDateTime.h"
#include "public/WebAddresses.h"

namespace lk {

QString RuleAgeTip::Text() {
    return QStringLiteral(
               "您的规则库已经超过30天没有升级.新的规则库能够及时的帮助您侦测到最新的网络攻击."
               "请访问 %1 获得最新的升级文件")
        .arg(QLatin1String(WebAddresses::kProductUpdate));
}

bool RuleAgeTip::IsDue(const QDateTime& lastUpdate, const QDateTime& now) {
    // An invalid date never makes the tip due. The comparison is strict, so a date exactly 30 days
    // before now is not yet due.
    return lastUpdate.isValid() && lastUpdate < now.addDays(-kMaxAgeDays);
}

QDateTime RuleAgeTip::TemplateLastUpdate(const QString& templatePath) {
    const std::optional<RuleFileHeader> header = ReadTemplateHeader(templatePath);
    if (!header)
        return {};
    const auto parsed = ParseConsoleDateTime(header->lastupdate);
    // A lastupdate that does not parse gives an invalid date, which IsDue treats as not due.
    return parsed ? *parsed : QDateTime();
}

} // namespace lk
