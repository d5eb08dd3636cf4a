/*
 * The main window ties the source, the model and a sort-filter proxy together. Reads from
 * NeighbourSource arrive in OnTableRead, which replaces the model's entries. The table view sees
 * those entries through the proxy, so view rows must be mapped to source rows before indexing
 * Entries. A look-up either answers from the current entries or reaches the address, sets
 * `pending_` and schedules a new read. The next table read that arrives reports on `pending_` and
 * clears it.
 */
#include "nbrlook/NeighbourWindow.h"

#include "nbrlook/NeighbourModel.h"
#include "nbrlook/NeighbourSource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace nbrlook {

NeighbourWindow::NeighbourWindow(QWidget* parent)
    : QMainWindow(parent), source_(new NeighbourSource(this)), model_(new NeighbourModel(this)),
      filtered_(new QSortFilterProxyModel(this)) {
    setWindowTitle(QStringLiteral("ARP查询"));
    filtered_->setSourceModel(model_);
    // A column of -1 matches the filter text against every column.
    filtered_->setFilterKeyColumn(-1);
    filtered_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Sorting uses the model's sort key, so the address column orders by address value.
    filtered_->setSortRole(NeighbourModel::kSortRole);

    auto* central = new QWidget(this);
    filter_ = new QLineEdit(central);
    filter_->setPlaceholderText(QStringLiteral("过滤：地址、MAC、接口或状态中的文字"));
    filter_->setClearButtonEnabled(true);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), central);
    auto* copy = new QPushButton(QStringLiteral("复制"), central);
    lookup_ = new QLineEdit(central);
    lookup_->setPlaceholderText(QStringLiteral("要查询的 IP 地址"));
    auto* find = new QPushButton(QStringLiteral("查询"), central);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("过滤"), central));
    top->addWidget(filter_, 2);
    top->addWidget(refresh);
    top->addWidget(copy);
    auto* query = new QHBoxLayout;
    query->addWidget(new QLabel(QStringLiteral("地址"), central));
    query->addWidget(lookup_, 2);
    query->addWidget(find);
    query->addStretch(1);

    table_ = new QTableView(central);
    table_->setModel(filtered_);
    table_->setSortingEnabled(true);
    // Starts sorted by address, which puts IPv4 before IPv6.
    table_->sortByColumn(NeighbourModel::Address, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(NeighbourModel::Address, 220);
    table_->setColumnWidth(NeighbourModel::Mac, 150);

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addLayout(query);
    layout->addWidget(table_);
    setCentralWidget(central);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    // The actions are added to the window itself, so the standard Copy and Refresh shortcuts work
    // whichever child widget has focus.
    auto* copyAction = new QAction(this);
    copyAction->setShortcut(QKeySequence::Copy);
    addAction(copyAction);
    auto* refreshAction = new QAction(this);
    refreshAction->setShortcut(QKeySequence::Refresh);
    addAction(refreshAction);

    // Filter text is matched as plain text, not as a pattern.
    connect(filter_, &QLineEdit::textChanged, filtered_,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(refresh, &QPushButton::clicked, this, &NeighbourWindow::Refresh);
    connect(refreshAction, &QAction::triggered, this, &NeighbourWindow::Refresh);
    connect(copy, &QPushButton::clicked, this, &NeighbourWindow::CopySelection);
    connect(copyAction, &QAction::triggered, this, &NeighbourWindow::CopySelection);
    connect(find, &QPushButton::clicked, this, &NeighbourWindow::Lookup);
    connect(lookup_, &QLineEdit::returnPressed, this, &NeighbourWindow::Lookup);
    connect(source_, &NeighbourSource::tableRead, this, &NeighbourWindow::OnTableRead);
    resize(820, 560);
    // The first read starts as soon as the window is built, before it is shown.
    Refresh();
}

void NeighbourWindow::Refresh() {
    // While a read is already running, nothing changes and the status text stays as it is.
    if (source_->Read())
        status_->setText(QStringLiteral("正在读取邻居表..."));
}

void NeighbourWindow::Lookup() {
    const std::optional<QHostAddress> address = ParseTypedAddress(lookup_->text());
    if (!address) {
        status_->setText(QStringLiteral("'%1' 不是有效的IP地址").arg(lookup_->text()));
        return;
    }
    const int row = FindNeighbour(model_->Entries(), *address);
    // An address the table already resolves is answered at once, with no datagram and no new read.
    if (row >= 0 && IsResolved(model_->Entries().at(row))) {
        SelectAddress(*address);
        status_->setText(QStringLiteral("%1 的 MAC 地址是 %2")
                             .arg(address->toString(), model_->Entries().at(row).mac));
        return;
    }
    // Not known yet: reach it once, let the kernel resolve it, read the table again.
    if (!ReachOnce(*address)) {
        status_->setText(QStringLiteral("无法向 %1 发送数据").arg(address->toString()));
        return;
    }
    // Set only after the datagram has gone out, so a failed send leaves no look-up waiting.
    pending_ = *address;
    status_->setText(QStringLiteral("正在查询 %1 ...").arg(address->toString()));
    QTimer::singleShot(kSettleMs, this, [this] {
        // If a read is still running when the settle time ends, one more Refresh is tried after
        // another kSettleMs. That Refresh is not retried, but `pending_` stays set, so whatever
        // read arrives next still reports on the look-up.
        if (!source_->Read())
            QTimer::singleShot(kSettleMs, this, &NeighbourWindow::Refresh);
    });
}

void NeighbourWindow::OnTableRead(const QList<Neighbour>& entries, const QString& problem) {
    // Every read replaces all rows, including reads that only bring back a problem and no entries.
    model_->Reset(entries);
    QString text = QStringLiteral("%1 个条目").arg(entries.size());
    if (pending_) {
        // Taken and cleared in one step, so each look-up is reported on exactly once.
        const QHostAddress wanted = *std::exchange(pending_, std::nullopt);
        const int row = FindNeighbour(entries, wanted);
        if (row >= 0 && IsResolved(entries.at(row))) {
            SelectAddress(wanted);
            text =
                QStringLiteral("%1 的 MAC 地址是 %2").arg(wanted.toString(), entries.at(row).mac);
        } else if (row >= 0) {
            SelectAddress(wanted);
            text = QStringLiteral("%1 没有回应（%2）")
                       .arg(wanted.toString(), entries.at(row).states.join(QLatin1Char(',')));
        } else {
            text = QStringLiteral("%1 不在邻居表中（不在本机所在的网段？）").arg(wanted.toString());
        }
    }
    // A read problem is appended after the count or the look-up result. For example: "12 个条目；"
    // followed by the problem text.
    if (!problem.isEmpty())
        text += QStringLiteral("；") + problem;
    status_->setText(text);
}

bool NeighbourWindow::SelectAddress(const QHostAddress& address) {
    const int row = FindNeighbour(model_->Entries(), address);
    if (row < 0)
        return false;
    // The filter is cleared first so the row is not filtered out of the view. The proxy updates
    // synchronously through textChanged before the index is mapped.
    filter_->clear();
    // Source row to view row, because sorting and filtering make the two differ.
    const QModelIndex index = filtered_->mapFromSource(model_->index(row, 0));
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    table_->scrollTo(index);
    return true;
}

void NeighbourWindow::CopySelection() {
    QList<Neighbour> rows;
    QModelIndexList selected = table_->selectionModel()->selectedRows();
    // The selection comes back in no fixed order. Sorting by view row copies the rows in the order
    // they are shown.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected)
        rows.append(model_->Entries().at(filtered_->mapToSource(index).row()));
    // With nothing selected, every visible row is copied in view order, so the filter still
    // applies.
    if (rows.isEmpty()) {
        for (int r = 0; r < filtered_->rowCount(); ++r)
            rows.append(model_->Entries().at(filtered_->mapToSource(filtered_->index(r, 0)).row()));
    }
    QApplication::clipboard()->setText(RowsAsText(rows));
    status_->setText(QStringLiteral("已复制 %1 行").arg(rows.size()));
}

} // namespace nbrlook
