/*
 * Reads alert pages, single alerts, summaries, CSV exports and system log pages through
 * ArchiveSql's bound statements. Every statement goes through Run, which first clears the last
 * error. Failures go through Failed, which keeps the driver's message and whether it was an
 * interruption. History pages use keyset paging and fetch one extra row to learn whether more
 * follow. On SQLite, PlanAddresses first counts the rows in an address range to pick the plan.
 * ContiguousHours fills the gaps in the hourly counts.
 */
#include "tallyglass/ArchiveReader.h"

#include "tallyglass/CsvWriter.h"
#include "tallyglass/QueryInterrupt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace tallyglass {

namespace {

// Positions must match the page statement's select list. Column 1 is kept verbatim as dateKey, so
// the keyset compares against the stored text and not a re-formatted time.
AlertListRow ListRow(const QSqlQuery& q) {
    AlertListRow row;
    row.id = q.value(0).toLongLong();
    row.dateKey = q.value(1).toString();
    row.logdate = ArchiveSql::DateFromText(row.dateKey);
    row.detector = q.value(2).toString();
    row.ruleId = quint32(q.value(3).toLongLong());
    row.event = q.value(4).toString();
    row.severity = q.value(5).toInt();
    row.src = q.value(6).toString();
    row.srcPort = q.value(7).toInt();
    row.dst = q.value(8).toString();
    row.dstPort = q.value(9).toInt();
    row.count = q.value(10).toLongLong();
    row.filtered = q.value(11).toInt() != 0;
    return row;
}

} // namespace

ArchiveReader::ArchiveReader(QSqlDatabase db, lk::DbTarget::Kind kind)
    : db_(std::move(db)), kind_(kind), sql_(kind) {}

bool ArchiveReader::Failed(const QSqlQuery& query) {
    const QSqlError error = query.lastError();
    error_ = error.text();
    interrupted_ = QueryInterrupt::IsInterruption(error);
    return false;
}

bool ArchiveReader::Run(QSqlQuery& query, const BoundSql& statement) {
    error_.clear();
    interrupted_ = false;
    // Forward-only lets the driver stream rows without keeping them for backward moves. Values are
    // bound by position, in the order of statement.values.
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        return Failed(query);
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    if (!query.exec())
        return Failed(query);
    return true;
}

// A range wider than one address is counted. dense becomes true when the count reaches
// kDenseRangeRows: 50,000 rows or more mark the range to be walked by time.
bool ArchiveReader::Dense(const char* column, const std::optional<AddressRange>& range,
                          bool& dense) {
    dense = false;
    // A single address: its index holds the rows in time order already.
    if (!range || range->first == range->last)
        return true;
    QSqlQuery count(db_);
    if (!Run(count, sql_.RangeRows(column, *range, kDenseRangeRows)))
        return false;
    // A count statement that returns no row is treated as a failure.
    if (!count.next())
        return Failed(count);
    dense = count.value(0).toLongLong() >= kDenseRangeRows;
    return true;
}

bool ArchiveReader::PlanAddresses(const AlertFilter& filter, AddressPlan& plan) {
    plan = {};
    // Other database kinds leave both flags false.
    if (kind_ != lk::DbTarget::Kind::SQLite)
        return true; // the server's planner has statistics
    // This short-circuits: if the source count fails, the destination range is never counted.
    return Dense("src_num", filter.src, plan.srcByTime) &&
           Dense("dst_num", filter.dst, plan.dstByTime);
}

bool ArchiveReader::ReadPage(const AlertFilter& filter, const PageRequest& request,
                             QList<AlertListRow>& rows, bool& more) {
    rows.clear();
    more = false;
    AddressPlan plan;
    return PlanAddresses(filter, plan) && ReadKeyset(filter, request, plan, rows, more);
}

bool ArchiveReader::ReadKeyset(const AlertFilter& filter, const PageRequest& request,
                               AddressPlan plan, QList<AlertListRow>& rows, bool& more) {
    rows.clear();
    more = false;
    PageRequest probe = request;
    // Example: a page of 50 asks for 51 rows. If 51 arrive, more is set and the 51st row is
    // dropped.
    probe.size = request.size + 1; // one more tells whether the page is the last one
    QSqlQuery query(db_);
    if (!Run(query, sql_.Page(filter, probe, plan)))
        return false;
    while (query.next())
        rows.append(ListRow(query));
    // next() also returns false when an error stops the rows midway, so lastError tells a short
    // result from a failed one.
    if (query.lastError().isValid())
        return Failed(query);
    if (rows.size() > request.size) {
        more = true;
        rows.removeLast();
    }
    // The probe row is dropped before this reversal, so it is the row farthest in the move's
    // direction. Newer and Oldest rows arrive oldest first and are reversed to keep the page
    // newest first.
    if (request.move == PageMove::Newer || request.move == PageMove::Oldest)
        std::reverse(rows.begin(), rows.end());
    return true;
}

bool ArchiveReader::ReadDetail(qint64 id, std::optional<AlertDetail>& detail) {
    detail.reset();
    QSqlQuery q(db_);
    if (!Run(q, sql_.Detail(id)))
        return false;
    // No row and no error means the id does not exist: the result is true with detail empty. A row
    // error goes through Failed and returns false.
    if (!q.next())
        return !q.lastError().isValid() || Failed(q);
    AlertDetail d;
    d.id = q.value(0).toLongLong();
    d.received = ArchiveSql::DateFromText(q.value(1).toString());
    d.logdate = ArchiveSql::DateFromText(q.value(2).toString());
    d.console = q.value(3).toString();
    d.detector = q.value(4).toString();
    d.detectorType = q.value(5).toInt();
    d.ruleId = quint32(q.value(6).toLongLong());
    d.event = q.value(7).toString();
    d.groups = quint32(q.value(8).toLongLong());
    d.actions = quint32(q.value(9).toLongLong());
    d.actionState = quint32(q.value(10).toLongLong());
    d.count = q.value(11).toLongLong();
    d.severity = q.value(12).toInt();
    d.src = q.value(13).toString();
    d.srcPort = q.value(14).toInt();
    d.dst = q.value(15).toString();
    d.dstPort = q.value(16).toInt();
    d.srcMac = q.value(17).toString();
    d.dstMac = q.value(18).toString();
    d.raw = q.value(19).toByteArray();
    d.filtered = q.value(20).toInt() != 0;
    detail = std::move(d);
    return true;
}

bool ArchiveReader::ReadSummary(const AlertFilter& filter, AlertSummary& summary,
                                const Progress& progress) {
    // part indexes both the statement list and ArchiveSql's section values, so the two must stay
    // in step.
    summary = {};
    const std::vector<BoundSql> statements = sql_.Summary(filter);
    for (size_t part = 0; part < statements.size(); ++part) {
        QSqlQuery q(db_);
        if (!Run(q, statements[part]))
            return false;
        while (q.next()) {
            switch (part) {
            case ArchiveSql::TopSources:
            case ArchiveSql::TopDestinations:
            case ArchiveSql::TopDetectors: {
                const QString address = q.value(0).toString();
                // Address lists use the address as both the narrowing key and the label.
                const CountedItem item{address, address, q.value(1).toLongLong()};
                (part == ArchiveSql::TopSources        ? summary.sources
                 : part == ArchiveSql::TopDestinations ? summary.destinations
                                                       : summary.detectors)
                    .append(item);
                break;
            }
            case ArchiveSql::TopEvents:
                // Events are keyed by rule number and labelled with the event name.
                summary.events.append({QString::number(q.value(0).toLongLong()),
                                       q.value(1).toString(), q.value(2).toLongLong()});
                break;
            case ArchiveSql::PerHour: {
                // The hour text is parsed by position: the first ten characters as an ISO date,
                // and characters 11 and 12 as the hour.
                const QString text = q.value(0).toString();
                const QDateTime hour(QDate::fromString(text.left(10), Qt::ISODate),
                                     QTime(text.mid(11, 2).toInt(), 0));
                const qint64 count = q.value(1).toLongLong();
                summary.hours.append({hour, count});
                // total sums only the hourly counts.
                summary.total += count;
                break;
            }
            default:
                break;
            }
        }
        if (q.lastError().isValid())
            return Failed(q);
        // Reported after each finished statement: done is the number finished and total is the
        // number of statements.
        if (progress)
            progress(qint64(part + 1), qint64(statements.size()));
    }
    return true;
}

QStringList ArchiveReader::ExportHeader() {
    return {QStringLiteral("logdate"),  QStringLiteral("detector"), QStringLiteral("rule_id"),
            QStringLiteral("event"),    QStringLiteral("severity"), QStringLiteral("src"),
            QStringLiteral("src_port"), QStringLiteral("dst"),      QStringLiteral("dst_port"),
            QStringLiteral("count"),    QStringLiteral("filtered")};
}

QStringList ArchiveReader::ExportCells(const AlertListRow& row) {
    return {DateTimeText(row.logdate),
            row.detector,
            QString::number(row.ruleId),
            row.event,
            QString::number(row.severity),
            row.src,
            QString::number(row.srcPort),
            row.dst,
            QString::number(row.dstPort),
            QString::number(row.count),
            row.filtered ? QStringLiteral("1") : QStringLiteral("0")};
}

bool ArchiveReader::Export(const AlertFilter& filter, CsvWriter& csv, qint64& rows,
                           const Progress& progress, const Cancelled& cancelled) {
    rows = 0;
    AddressPlan plan;
    if (!PlanAddresses(filter, plan))
        return false;
    if (!csv.WriteRow(ExportHeader())) {
        error_ = QStringLiteral("cannot write the file");
        return false;
    }
    // Keyset pages, each its own short statement: a writer of the archive is never kept
    // waiting for the whole export.
    PageRequest request{PageMove::Newest, {}, kExportChunkRows};
    QList<AlertListRow> chunk;
    for (bool more = true; more;) {
        // Cancellation is checked only between chunks, so a chunk already being read or written
        // finishes first.
        if (cancelled && cancelled()) {
            error_ = QStringLiteral("cancelled");
            interrupted_ = true;
            return false;
        }
        if (!ReadKeyset(filter, request, plan, chunk, more))
            return false;
        for (const AlertListRow& row : chunk) {
            if (!csv.WriteRow(ExportCells(row))) {
                error_ = QStringLiteral("cannot write the file");
                return false;
            }
        }
        rows += chunk.size();
        if (progress)
            progress(rows, 0);
        // An empty chunk always comes with more false, so the loop ends without a new key.
        if (!chunk.isEmpty())
            request = {PageMove::Older, chunk.last().Key(), kExportChunkRows};
    }
    return true;
}

bool ArchiveReader::ReadSysLog(const SysLogFilter& filter, int offset, int limit,
                               QList<SysLogListRow>& rows, bool& more) {
    rows.clear();
    more = false;
    QSqlQuery q(db_);
    // Uses the same one-extra-row probe as the alert pages, but pages by offset.
    if (!Run(q, sql_.SysLog(filter, offset, limit + 1)))
        return false;
    while (q.next()) {
        rows.append({ArchiveSql::DateFromText(q.value(0).toString()), q.value(1).toInt(),
                     q.value(2).toString(), q.value(3).toString(), q.value(4).toString()});
    }
    if (q.lastError().isValid())
        return Failed(q);
    if (rows.size() > limit) {
        more = true;
        rows.removeLast();
    }
    return true;
}

QList<HourCount> ContiguousHours(const QList<HourCount>& hours, int maxHours) {
    // Fewer than two hours leave no gap to fill.
    if (hours.size() < 2)
        return hours;
    // Wall-clock hours: step on a clock without daylight saving.
    auto wall = [](const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC); };
    const QDateTime first = wall(hours.first().hour);
    const QDateTime last = wall(hours.last().hour);
    // Example: first at 10:00 and last at 13:00 give a span of 4. A last hour before the first
    // gives a span below 1, and that input comes back unchanged, as does a span longer than
    // maxHours.
    const qint64 span = first.secsTo(last) / 3600 + 1;
    if (span < 1 || span > maxHours)
        return hours;
    QList<HourCount> out;
    out.reserve(span);
    qsizetype next = 0;
    for (QDateTime hour = first; hour <= last; hour = hour.addSecs(3600)) {
        qint64 count = 0;
        // Walks the input once: entries before the current hour are passed over, and equal ones
        // are summed, so duplicates of one hour add up.
        while (next < hours.size() && wall(hours.at(next).hour) <= hour) {
            if (wall(hours.at(next).hour) == hour)
                count += hours.at(next).count;
            ++next;
        }
        // Turned back into a QDateTime with the same wall-clock date and time, without the UTC
        // spec.
        out.append({QDateTime(hour.date(), hour.time()), count});
    }
    return out;
}

} // namespace tallyglass
