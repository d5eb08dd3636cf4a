#pragma once
#include "alerts/AlertRecord.h"
#include "alerts/EventFilter.h"

#include <QString>

namespace lk {

// What an ignore action takes from the selected alert row.
struct SelectedAlert {
    const AlertRow* row = nullptr;       // nullptr when no alert row is selected
    const StoredAlert* stored = nullptr; // its stored record; nullptr when it has none
};

// One ignore action on the selected row: checks the row, refuses duplicates, appends the rule
// and tells the operator. True when a rule was added.
bool IgnoreSelected(IgnoreKind kind, const SelectedAlert& row, EventFilterList& list);

// "共加载了N条事件过滤规则"
QString FilterCountText(int count);

} // namespace lk
