/*
 * Turns what the filter bars hold into archive filters and back, and narrows an alert filter by
 * one more condition. A time range comes from a quick choice counted back from `now`, or from the
 * custom ends cut to whole seconds. A range whose start lies after its end is refused with a
 * message for the operator, and so is a source, destination, port or detector that does not parse.
 * Text fields are trimmed, and an empty one adds no condition. The narrowing functions take the
 * filter by value and return the changed copy.
 */
#include "tallyglass/FilterFields.h"

namespace tallyglass {

namespace {

// An outcome with no filter and the operator's message; callers test `filter` before reading
// `error`.
template <typename Filter> FilterOutcome<Filter> Refuse(const QString& error) {
    return {std::nullopt, error};
}

// Only a range with both ends can be reversed, so an open end gives no problem; an empty string
// means the range is usable.
QString RangeProblem(const TimeRange& range) {
    if (range.from && range.to && *range.from > *range.to)
        return QStringLiteral("开始时间晚于结束时间");
    return {};
}

TimeRange RangeOf(QuickRange range, const QDateTime& customFrom, const QDateTime& customTo,
                  const QDateTime& now) {
    // Any choice but Custom ignores the custom ends.
    if (range != QuickRange::Custom)
        return QuickRangeAt(range, now);
    // Seconds are what the archive compares.
    auto whole = [](const QDateTime& t) {
        // A custom end of 10:15:30.750 becomes 10:15:30 on the same date.
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    };
    return {whole(customFrom), whole(customTo)};
}

// With no earlier range the new one is taken as it is; otherwise the overlap keeps the higher
// first and the lower last address.
std::optional<AddressRange> Intersect(const std::optional<AddressRange>& a, AddressRange b) {
    if (!a)
        return b;
    // An empty intersection stays empty: first above last selects nothing.
    return AddressRange{qMax(a->first, b.first), qMin(a->last, b.last)};
}

} // namespace

// At 14:20, LastHour starts at 13:20, Today starts at 00:00 of that date and LastWeek starts seven
// days back; none sets an end.
TimeRange QuickRangeAt(QuickRange range, const QDateTime& now) {
    switch (range) {
    case QuickRange::LastHour:
        return {now.addSecs(-3600), std::nullopt};
    case QuickRange::Today:
        return {QDateTime(now.date(), QTime(0, 0)), std::nullopt};
    case QuickRange::LastWeek:
        return {now.addDays(-7), std::nullopt};
    case QuickRange::All:
    case QuickRange::Custom:
        break;
    }
    // All and Custom reach this point and give a range with neither end.
    return {};
}

// Checks run in a fixed order (time range, source, destination, port, detector), and the first
// refusal ends the call, so only one error is reported.
FilterOutcome<AlertFilter> FilterFromFields(const AlertFilterFields& fields, const QDateTime& now) {
    AlertFilter filter;
    const TimeRange range = RangeOf(fields.range, fields.customFrom, fields.customTo, now);
    if (const QString problem = RangeProblem(range); !problem.isEmpty())
        return Refuse<AlertFilter>(problem);
    filter.from = range.from;
    filter.to = range.to;
    // A chosen severity becomes a one-bit mask, e.g. 2 gives 0b100; -1 or a value above
    // kMaxSeverity leaves `severities` at its default.
    if (fields.severity >= 0 && fields.severity <= kMaxSeverity)
        filter.severities = quint8(1u << fields.severity);
    if (const QString src = fields.src.trimmed(); !src.isEmpty()) {
        filter.src = AddressRange::Parse(src);
        if (!filter.src)
            return Refuse<AlertFilter>(QStringLiteral("攻击来源不是地址或网段：%1").arg(src));
    }
    if (const QString dst = fields.dst.trimmed(); !dst.isEmpty()) {
        filter.dst = AddressRange::Parse(dst);
        if (!filter.dst)
            return Refuse<AlertFilter>(QStringLiteral("攻击目标不是地址或网段：%1").arg(dst));
    }
    if (const QString port = fields.port.trimmed(); !port.isEmpty()) {
        filter.port = ParsePort(port);
        if (!filter.port)
            return Refuse<AlertFilter>(QStringLiteral("端口无效：%1").arg(port));
    }
    if (const QString detector = fields.detector.trimmed(); !detector.isEmpty()) {
        const std::optional<QString> address = ParseDetector(detector);
        if (!address)
            return Refuse<AlertFilter>(QStringLiteral("探测器不是地址：%1").arg(detector));
        filter.detector = *address;
    }
    // Text that ParseRuleId accepts becomes a rule id; any other text is kept as part of the event
    // name, so only one of the two is set.
    if (const QString rule = fields.ruleOrText.trimmed(); !rule.isEmpty()) {
        filter.ruleId = ParseRuleId(rule);
        if (!filter.ruleId)
            filter.text = rule;
    }
    filter.hidden = fields.hidden;
    return {filter, {}};
}

// Any bound makes the range Custom, and a missing end shows as a null QDateTime.
AlertFilterFields FieldsFromFilter(const AlertFilter& filter) {
    AlertFilterFields fields;
    fields.range = filter.from || filter.to ? QuickRange::Custom : QuickRange::All;
    fields.customFrom = filter.from.value_or(QDateTime());
    fields.customTo = filter.to.value_or(QDateTime());
    // Only a mask with exactly one bit maps back to a severity; any other mask leaves the field at
    // -1.
    for (int s = 0; s <= kMaxSeverity; ++s) {
        if (filter.severities == (1u << s))
            fields.severity = s;
    }
    if (filter.src)
        fields.src = filter.src->Text();
    if (filter.dst)
        fields.dst = filter.dst->Text();
    if (filter.port)
        fields.port = QString::number(*filter.port);
    fields.detector = filter.detector;
    fields.ruleOrText = filter.ruleId ? QString::number(*filter.ruleId) : filter.text;
    fields.hidden = filter.hidden;
    return fields;
}

// An hour of 14:37 gives 14:00:00 to 14:59:59; an existing range is clipped to it, so a filter
// from 14:30 keeps 14:30 to 14:59:59.
AlertFilter NarrowToHour(AlertFilter filter, const QDateTime& hour) {
    const QDateTime start(hour.date(), QTime(hour.time().hour(), 0));
    const QDateTime end = start.addSecs(3600 - 1);
    filter.from = filter.from ? qMax(*filter.from, start) : start;
    filter.to = filter.to ? qMin(*filter.to, end) : end;
    return filter;
}

// An address that does not parse leaves the filter unchanged.
AlertFilter NarrowToSource(AlertFilter filter, const QString& address) {
    if (const std::optional<AddressRange> one = AddressRange::Parse(address))
        filter.src = Intersect(filter.src, *one);
    return filter;
}

AlertFilter NarrowToDestination(AlertFilter filter, const QString& address) {
    if (const std::optional<AddressRange> one = AddressRange::Parse(address))
        filter.dst = Intersect(filter.dst, *one);
    return filter;
}

AlertFilter NarrowToRule(AlertFilter filter, quint32 ruleId) {
    filter.ruleId = ruleId;
    filter.text.clear(); // the bar shows a rule number or a word, not both
    return filter;
}

// The detector is replaced, not intersected with an earlier one.
AlertFilter NarrowToDetector(AlertFilter filter, const QString& address) {
    filter.detector = address;
    return filter;
}

// Uses the same range check as the alert filter; a negative danger adds no condition, and the text
// is trimmed and passed on even when it is empty.
FilterOutcome<SysLogFilter> SysLogFilterFromFields(const SysLogFilterFields& fields,
                                                   const QDateTime& now) {
    const TimeRange range = RangeOf(fields.range, fields.customFrom, fields.customTo, now);
    if (const QString problem = RangeProblem(range); !problem.isEmpty())
        return Refuse<SysLogFilter>(problem);
    SysLogFilter filter;
    filter.from = range.from;
    filter.to = range.to;
    if (fields.danger >= 0)
        filter.danger = fields.danger;
    filter.text = fields.text.trimmed();
    return {filter, {}};
}

} // namespace tallyglass
