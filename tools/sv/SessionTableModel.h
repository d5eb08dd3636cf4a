/*
 * Declares the table model that holds the log's records and the filtering proxy over it.
 * SessionViewer sets the model as the proxy's source and shows the proxy, so view rows must be
 * mapped to source rows before Record is called.
 */
#pragma once
#include "sv/SessionFilter.h"
#include "sv/SessionRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>

namespace sv {

// The recorded sessions as rows: time, detector, source, destination, size.
class SessionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // ColumnCount comes last, so it equals the number of columns; a new column goes before it and
    // needs a title in headerData.
    enum Column { Time, Detector, Source, Destination, Size, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void Reset(QList<SessionRecord> records);
    void Append(const QList<SessionRecord>& records);
    // Takes a source row, not a proxy row; QList::at does the only bounds check.
    const SessionRecord& Record(int row) const { return records_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The texts a row shows.
    static QString TimeText(const SessionRecord& r);
    static QString EndpointText(const QString& address, int port);

private:
    QList<SessionRecord> records_;
};

// The rows that match the filter.
class SessionFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetQuery(const QString& query);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    SessionFilter filter_;
};

} // namespace sv
