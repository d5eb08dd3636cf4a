#pragma once
#include "logging/DbTarget.h"
#include "tallyglass/ArchiveSql.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSqlQuery;

namespace tallyglass {

class CsvWriter;

// One row of the history table.
struct AlertListRow {
    qint64 id = 0;
    QString dateKey; // logdate exactly as stored, for the keyset
    QDateTime logdate;
    QString detector;
    quint32 ruleId = 0;
    QString event;
    int severity = 0;
    QString src;
    int srcPort = 0;
    QString dst;
    int dstPort = 0;
    qint64 count = 0;
    bool filtered = false;

    PageKey Key() const { return {dateKey, id}; }
};

// Everything the archive keeps of one alert.
struct AlertDetail {
    qint64 id = 0;
    QDateTime received;
    QDateTime logdate;
    QString console;
    QString detector;
    int detectorType = 0;
    quint32 ruleId = 0;
    QString event;
    quint32 groups = 0;
    quint32 actions = 0;
    quint32 actionState = 0;
    qint64 count = 0;
    int severity = 0;
    QString src;
    int srcPort = 0;
    QString dst;
    int dstPort = 0;
    QString srcMac;
    QString dstMac;
    QByteArray raw;
    bool filtered = false;
};

// One entry of a top-10 list: what narrows the history to it (an address, a rule number),
// what is shown, and how many alerts.
struct CountedItem {
    QString key;
    QString label;
    qint64 count = 0;
};

struct HourCount {
    QDateTime hour;
    qint64 count = 0;
};

struct AlertSummary {
    QList<CountedItem> sources;
    QList<CountedItem> destinations;
    QList<CountedItem> events;
    QList<CountedItem> detectors;
    QList<HourCount> hours; // ascending, hours without alerts left out
    qint64 total = 0;
};

struct SysLogListRow {
    QDateTime logdate;
    int danger = 0;
    QString source;
    QString user;
    QString msg;
};

// Runs the analysis statements on an open connection and reads their rows. Not thread-safe:
// one reader per connection, on the connection's thread.
class ArchiveReader {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    using Cancelled = std::function<bool()>;

    ArchiveReader(QSqlDatabase db, lk::DbTarget::Kind kind);

    // The page's rows, newest first. `more` says whether further rows lie beyond the page in
    // the direction of the move.
    bool ReadPage(const AlertFilter& filter, const PageRequest& request, QList<AlertListRow>& rows,
                  bool& more);
    // Nothing in `detail` when no row has that id.
    bool ReadDetail(qint64 id, std::optional<AlertDetail>& detail);
    // Progress counts the statements done of all.
    bool ReadSummary(const AlertFilter& filter, AlertSummary& summary,
                     const Progress& progress = {});
    // Writes the header and every row of the filter, newest first, a chunk of rows per
    // statement; `rows` counts the rows written. Progress reports the rows so far (total 0:
    // unknown); `cancelled` is asked between chunks.
    bool Export(const AlertFilter& filter, CsvWriter& csv, qint64& rows,
                const Progress& progress = {}, const Cancelled& cancelled = {});
    bool ReadSysLog(const SysLogFilter& filter, int offset, int limit, QList<SysLogListRow>& rows,
                    bool& more);

    // The reason of the last failure.
    const QString& Error() const { return error_; }
    // Whether the last failure was the statement being interrupted or cancelled.
    bool Interrupted() const { return interrupted_; }

    static QStringList ExportHeader();
    static QStringList ExportCells(const AlertListRow& row);

    // Address ranges holding at least this many rows are walked by time (SQLite).
    static constexpr int kDenseRangeRows = 50000;
    // Rows of one statement of the export.
    static constexpr int kExportChunkRows = 5000;

private:
    bool Run(QSqlQuery& query, const BoundSql& statement);
    bool PlanAddresses(const AlertFilter& filter, AddressPlan& plan);
    bool ReadKeyset(const AlertFilter& filter, const PageRequest& request, AddressPlan plan,
                    QList<AlertListRow>& rows, bool& more);
    bool Dense(const char* column, const std::optional<AddressRange>& range, bool& dense);
    bool Failed(const QSqlQuery& query);

    QSqlDatabase db_;
    lk::DbTarget::Kind kind_;
    ArchiveSql sql_;
    QString error_;
    bool interrupted_ = false;
};

// The hours from the first to the last one of `hours`, those without alerts as zero; at most
// `maxHours` of them (a longer span is returned as it is).
QList<HourCount> ContiguousHours(const QList<HourCount>& hours, int maxHours = 24 * 400);

} // namespace tallyglass
