#pragma once
#include "tallyglass/AlertFilter.h"
#include "tallyglass/ArchiveSql.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tallyglass {

// The quick choices of a time range, counted back from now.
enum class QuickRange { All, LastHour, Today, LastWeek, Custom };

struct TimeRange {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};

// The range of a quick choice at `now` (open towards the future: detectors' clocks may run
// ahead). Custom and All give an open range.
TimeRange QuickRangeAt(QuickRange range, const QDateTime& now);

// What the history's filter bar holds, as the operator typed it.
struct AlertFilterFields {
    QuickRange range = QuickRange::LastWeek;
    QDateTime customFrom;
    QDateTime customTo;
    int severity = -1; // -1: every severity
    QString src;
    QString dst;
    QString port;
    QString detector;
    QString ruleOrText; // a rule number, or else a part of the event name
    HiddenState hidden = HiddenState::Any;
};

template <typename Filter> struct FilterOutcome {
    std::optional<Filter> filter;
    QString error; // for the operator, when there is no filter
};

FilterOutcome<AlertFilter> FilterFromFields(const AlertFilterFields& fields, const QDateTime& now);
// The fields that show a filter (a time range as a custom one).
AlertFilterFields FieldsFromFilter(const AlertFilter& filter);

// Narrowing the history to a summary entry: the filter and one more condition.
AlertFilter NarrowToHour(AlertFilter filter, const QDateTime& hour);
AlertFilter NarrowToSource(AlertFilter filter, const QString& address);
AlertFilter NarrowToDestination(AlertFilter filter, const QString& address);
AlertFilter NarrowToRule(AlertFilter filter, quint32 ruleId);
AlertFilter NarrowToDetector(AlertFilter filter, const QString& address);

// The system log's filter bar.
struct SysLogFilterFields {
    QuickRange range = QuickRange::LastWeek;
    QDateTime customFrom;
    QDateTime customTo;
    int danger = -1; // -1: any
    QString text;
};

FilterOutcome<SysLogFilter> SysLogFilterFromFields(const SysLogFilterFields& fields,
                                                   const QDateTime& now);

} // namespace tallyglass
