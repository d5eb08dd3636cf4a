#pragma once
#include <QDateTime>
#include <QString>

namespace lk {

// The tip that the rule library has not been updated for a month.
class RuleAgeTip {
public:
    static constexpr int kMaxAgeDays = 30;
    // The tip text; it names the place where updates are published.
    static QString Text();
    // True when the template's last update lies more than 30 days before now.
    static bool IsDue(const QDateTime& lastUpdate, const QDateTime& now);
    // Reads "lastupdate" of a template file; invalid when it cannot be read.
    static QDateTime TemplateLastUpdate(const QString& templatePath);
};

} // namespace lk
