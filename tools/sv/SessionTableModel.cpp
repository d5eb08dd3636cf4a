/*
 * Presents SessionRecords as a five-column table for Qt views, plus a proxy that hides rows not
 * matching a SessionFilter. Reset replaces the rows and Append extends them, each inside the
 * begin/end calls that keep attached views in step. The proxy reads records from its source model
 * by row, so that source must be a SessionTableModel.
 */
#include "sv/SessionTableModel.h"

#include "public/ConsoleDateTime.h"

namespace sv {

void SessionTableModel::Reset(QList<SessionRecord> records) {
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

// Example: with 10 rows, appending 3 announces rows 10 to 12. An empty list returns early, since
// Qt forbids a last row below the first.
void SessionTableModel::Append(const QList<SessionRecord>& records) {
    if (records.isEmpty())
        return;
    beginInsertRows({}, int(records_.size()), int(records_.size() + records.size() - 1));
    records_.append(records);
    endInsertRows();
}

// A flat table: only the invalid root index has children.
int SessionTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(records_.size());
}

int SessionTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString SessionTableModel::TimeText(const SessionRecord& r) {
    return r.time ? lk::FormatConsoleDateTime(lk::WallClockFromSeconds(*r.time)) : QString();
}

// An address with a colon is bracketed so the port stays readable: "::1" with 80 gives "[::1]:80".
// A negative port shows the address alone.
QString SessionTableModel::EndpointText(const QString& address, int port) {
    if (port < 0)
        return address;
    return address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(address).arg(port)
                                              : QStringLiteral("%1:%2").arg(address).arg(port);
}

QVariant SessionTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const SessionRecord& r = records_.at(index.row());
    // The note shows as a tooltip on every column of the row.
    if (role == Qt::ToolTipRole)
        return r.note.isEmpty() ? QVariant() : QVariant(r.note);
    if (role == Qt::TextAlignmentRole && index.column() == Size)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time:
        return TimeText(r);
    case Detector:
        return r.detector.isEmpty() ? QStringLiteral("-") : r.detector;
    case Source:
        // Records other than "session" show their element name here, such as `<malformedrecord>`.
        return r.element == QLatin1String("session") ? EndpointText(r.source, r.sourcePort)
                                                     : QStringLiteral("<%1>").arg(r.element);
    case Destination:
        return EndpointText(r.destination, r.destinationPort);
    case Size:
        return QString::number(r.data.size());
    default:
        return {};
    }
}

QVariant SessionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by Column, so the titles must follow the enum's order.
    static const char* const kTitles[ColumnCount] = {"时间", "探测器", "源", "目的", "大小"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

void SessionFilterModel::SetQuery(const QString& query) {
    filter_ = SessionFilter(query);
    // Makes the proxy run filterAcceptsRow again for every row.
    invalidateFilter();
}

bool SessionFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (filter_.IsEmpty())
        return true;
    // sourceRow indexes the source model directly, so Record gives the row being tested.
    const auto* model = static_cast<const SessionTableModel*>(sourceModel());
    return filter_.Matches(model->Record(sourceRow));
}

} // namespace sv
