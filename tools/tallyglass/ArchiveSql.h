#pragma once
#include "logging/DbTarget.h"
#include "tallyglass/AlertFilter.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace tallyglass {

// One statement and the values for its placeholders, in order. Values are always bound.
struct BoundSql {
    QString sql;
    QVariantList values;
};

// Where a history page lies relative to the one shown: the keyset is (logdate, id), newest
// first.
enum class PageMove { Newest, Older, Newer, Oldest };

// The key of one row: its logdate as the database holds it (exact text, so it binds back to
// the same value) and its id.
struct PageKey {
    QString date;
    qint64 id = 0;
    bool operator==(const PageKey&) const = default;
};

// How a page reaches an address range. An index over the addresses finds a narrow range at
// once but must sort all its rows by time; a range that holds many rows is found sooner by
// walking the time index from the newest row. SQLite has no statistics to choose by itself.
struct AddressPlan {
    bool srcByTime = false;
    bool dstByTime = false;
};

struct PageRequest {
    PageMove move = PageMove::Newest;
    PageKey key; // the newest row of the page shown for Newer, the oldest one for Older
    int size = 200;
};

// The system log's filter: time range, the danger, a word in the message, source or user.
struct SysLogFilter {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    std::optional<int> danger;
    QString text;
    bool operator==(const SysLogFilter&) const = default;
};

// The statements of the analysis over the archive's "alerts" table and the "syslog" table, in
// the dialect of one back end. Dates are bound as text and compared as date-times: ISO 8601
// text in SQLite, a cast to timestamp in PostgreSQL; they are read back as text too.
class ArchiveSql {
public:
    explicit ArchiveSql(lk::DbTarget::Kind kind) : kind_(kind) {}

    // The columns of a history row: id, date key, detector, rule_id, event, severity, src,
    // src_port, dst, dst_port, count, filtered.
    BoundSql Page(const AlertFilter& filter, const PageRequest& request,
                  AddressPlan plan = {}) const;
    // How many rows (at most `cap`) the address column "src_num" or "dst_num" holds in the
    // range: one column, so the count comes from its index alone.
    BoundSql RangeRows(const char* column, const AddressRange& range, int cap) const;
    // id, received, logdate, console, detector, detector_type, rule_id, event, groups,
    // actions, action_state, count, severity, src, src_port, dst, dst_port, src_mac, dst_mac,
    // raw, filtered.
    BoundSql Detail(qint64 id) const;

    // The summary, in this order: top sources, top destinations (address, count), top events
    // (rule_id, event, count), top detectors (address, count), alerts per hour (the hour as
    // "yyyy-MM-ddTHH", count).
    std::vector<BoundSql> Summary(const AlertFilter& filter, int top = 10) const;
    enum SummaryPart { TopSources, TopDestinations, TopEvents, TopDetectors, PerHour };

    // logdate, danger, source, userinfo, msg; newest first.
    BoundSql SysLog(const SysLogFilter& filter, int offset, int limit) const;

    // A statement that fails when the table is missing; `table` is one of the program's own
    // fixed names.
    static QString Probe(const char* table);

    // The conditions of a filter, " WHERE ..." or empty.
    BoundSql Where(const AlertFilter& filter, AddressPlan plan = {}) const;
    // The value that a date binds as.
    QVariant DateValue(const QDateTime& when) const;
    // A date key or a date column read back: the date-time it names (fractions dropped).
    static QDateTime DateFromText(const QString& text);

private:
    QString DateParam() const;
    QString DateKey(const char* column) const;
    QString ListColumns() const;

    lk::DbTarget::Kind kind_;
};

} // namespace tallyglass
