#pragma once
#include "nbrlook/NeighbourTable.h"

#include <QAbstractTableModel>

namespace nbrlook {

// The neighbour table as rows: address, MAC, interface, state, family. The sort role orders
// addresses by value (IPv4 before IPv6).
class NeighbourModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Address, Mac, Device, State, Family, ColumnCount };
    static constexpr int kSortRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void Reset(QList<Neighbour> entries);
    const QList<Neighbour>& Entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<Neighbour> entries_;
};

} // namespace nbrlook
