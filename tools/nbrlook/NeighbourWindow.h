#pragma once
#include "nbrlook/NeighbourTable.h"

#include <QMainWindow>
#include <optional>

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace nbrlook {

class NeighbourModel;
class NeighbourSource;

// The ARP query window: the neighbour table with a filter, refresh and copy, and the look-up
// of one address (reached once when it is not in the table, then the table read again).
class NeighbourWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 1000; // from reaching an address to reading the table

    explicit NeighbourWindow(QWidget* parent = nullptr);

private:
    void Refresh();
    void Lookup();
    void CopySelection();
    void OnTableRead(const QList<Neighbour>& entries, const QString& problem);
    bool SelectAddress(const QHostAddress& address);

    NeighbourSource* source_;
    NeighbourModel* model_;
    QSortFilterProxyModel* filtered_;
    QTableView* table_;
    QLineEdit* filter_;
    QLineEdit* lookup_;
    QLabel* status_;
    std::optional<QHostAddress> pending_; // reached, waiting for the table
};

} // namespace nbrlook
