#pragma once
#include "alerts/AlertRecord.h"

#include <QString>

namespace lk {

struct ConsoleSettings;

// The condition of the custom alert view. Kept in the console's settings between runs.
struct CustomCondition {
    static constexpr int kMaxTextLength = 19;
    static QString AnyAddress() { return QStringLiteral("0.0.0.0"); }

    int severity = 0;     // 0 any, 3 high, 2 medium, 1 low
    QString source;       // dotted address, or "0.0.0.0" for any
    QString destination;  // as source
    QString detector;     // as source
    int ruleId = 0;       // kept and saved only; no part of the matching
    bool firstRun = true; // true until the wizard has saved a condition once
};

// Whether a row meets the condition: its severity, and each address given as the row's address
// in dotted form ("0.0.0.0" for any).
bool MatchesCustomCondition(const CustomCondition& condition, const AlertRow& row);

// The condition as the settings hold it, and back.
CustomCondition CustomConditionOf(const ConsoleSettings& settings);
void StoreCustomCondition(const CustomCondition& condition, ConsoleSettings& settings);

} // namespace lk
