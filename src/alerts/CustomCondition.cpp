/*
 * Matches alert rows against the custom view's condition and moves that condition between the
 * console's settings and the CustomCondition struct. A condition severity of 0 skips the severity
 * test, and each address field either holds the any-address text or must equal the row's dotted
 * address, ignoring case.
 */
#include "alerts/CustomCondition.h"

#include "shell/ConsoleSettings.h"

namespace lk {

namespace {

// A condition text other than "any" must be the row's address in dotted form.
bool AddressMatches(const QString& wanted, quint32 net) {
    return wanted == CustomCondition::AnyAddress() ||
           wanted.compare(DottedNet(net), Qt::CaseInsensitive) == 0;
}

} // namespace

bool MatchesCustomCondition(const CustomCondition& condition, const AlertRow& row) {
    // Both sides go through SeverityOf, so the row's Groups and the condition number are compared
    // as severities.
    if (condition.severity != 0 &&
        AlertGroups::SeverityOf(quint32(condition.severity)) != AlertGroups::SeverityOf(row.Groups))
        return false;
    return AddressMatches(condition.source, row.SrcIP) &&
           AddressMatches(condition.destination, row.DestIP) &&
           AddressMatches(condition.detector, row.LogHost);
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
    // Texts are cut to kMaxTextLength characters (19) on the way into the settings.
    settings.customsip = c.source.left(CustomCondition::kMaxTextLength);
    settings.customdip = c.destination.left(CustomCondition::kMaxTextLength);
    settings.customagent = c.detector.left(CustomCondition::kMaxTextLength);
    settings.customruleid = c.ruleId;
    settings.customwinfirstrun = c.firstRun;
}

} // namespace lk
