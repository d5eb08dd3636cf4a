#include "alerts/CustomCondition.h"

#include "shell/ConsoleSettings.h"

namespace lk {

namespace {

// A condition text other than "any" must equal the row's text.
bool TextMatches(const QString& wanted, const QString& actual) {
    return wanted == CustomCondition::AnyAddress() ||
           wanted.compare(actual, Qt::CaseInsensitive) == 0;
}

} // namespace

bool MatchesCustomCondition(const CustomCondition& condition, const AlertRow& row) {
    if (condition.severity != 0 && (quint32(condition.severity) & AlertGroups::SeverityMask) !=
                                       AlertGroups::Severity(row.Groups))
        return false;
    return TextMatches(condition.source, row.src) && TextMatches(condition.destination, row.dst) &&
           TextMatches(condition.detector, row.detector);
}

CustomCondition CustomConditionOf(const ConsoleSettings& settings) {
    CustomCondition c;
    c.severity = settings.customgroup;
    c.source = settings.customsip;
    c.destination = settings.customdip;
    c.detector = settings.customagent;
    c.ruleId = settings.customruleid;
    c.firstRun = settings.customwinfirstrun;
    return c;
}

void StoreCustomCondition(const CustomCondition& c, ConsoleSettings& settings) {
    settings.customgroup = c.severity;
    settings.customsip = c.source.left(CustomCondition::kMaxTextLength);
    settings.customdip = c.destination.left(CustomCondition::kMaxTextLength);
    settings.customagent = c.detector.left(CustomCondition::kMaxTextLength);
    settings.customruleid = c.ruleId;
    settings.customwinfirstrun = c.firstRun;
}

} // namespace lk
