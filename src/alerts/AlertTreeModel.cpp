/*
 * Keeps the alert tree as owned AlertNode objects under a root node and exposes it to Qt views,
 * with each index carrying its node's pointer. Insertions go to row 0 of their parent. Deletions
 * first report every row of the removed subtree through onRowDeleted and then erase it. Outside a
 * batch, each change is wrapped in its begin/end notification; a batch counter suppresses these
 * and turns the whole run into one reset. Cell texts are computed from the row values each time a
 * view asks for them.
 */
#include "alerts/AlertTreeModel.h"

#include <QBrush>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace lk {

namespace {

// Each circle is drawn once, on first use, and cached. High uses slot 0, Medium slot 1, and every
// other picture slot 2.
QIcon PictureIcon(AlertPicture picture) {
    static QIcon icons[3];
    const int slot = picture == AlertPicture::High ? 0 : picture == AlertPicture::Medium ? 1 : 2;
    if (icons[slot].isNull()) {
        static const QColor colours[3] = {QColor(0xD0, 0x20, 0x20), QColor(0xF0, 0xA0, 0x00),
                                          QColor(0x30, 0x90, 0x30)};
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colours[slot].darker(140));
        painter.setBrush(colours[slot]);
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        icons[slot] = QIcon(pixmap);
    }
    return icons[slot];
}

// A name captured when the row went in takes precedence; otherwise the dotted address is shown.
QString ShownAddress(const std::optional<QString>& name, quint32 net) {
    return name ? *name : DottedNet(net);
}

} // namespace

// Severity 3 maps to High and 2 to Medium; Low and Unknown both map to Other.
AlertPicture PictureOf(quint32 groups) {
    switch (AlertGroups::SeverityOf(groups)) {
    case Severity::High:
        return AlertPicture::High;
    case Severity::Medium:
        return AlertPicture::Medium;
    default:
        return AlertPicture::Other;
    }
}

AlertTreeModel::AlertTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

AlertTreeModel::~AlertTreeModel() {
    onRowDeleted = nullptr;
}

void AlertTreeModel::SetColumns(const QList<AlertColumnSpec>& columns, const QList<int>& hidden) {
    // Every row is reported through onRowDeleted before the tree is cleared. Inside a batch,
    // EndBatch's reset announces the change instead.
    if (!batch_)
        beginResetModel();
    ReportDeleted(root_);
    root_.children.clear();
    columns_ = columns;
    hidden_ = hidden;
    if (!batch_)
        endResetModel();
}

int AlertTreeModel::ColumnOf(AlertColumn field) const {
    // The search starts at 1, so column 0, the node-text column, is never returned.
    for (int i = 1; i < columns_.size(); ++i)
        if (columns_[i].field == field)
            return i;
    return -1;
}

void AlertTreeModel::Insert(AlertNode* parent, std::unique_ptr<AlertNode> node) {
    if (!parent)
        parent = &root_;
    node->parent = parent;
    // The row is always 0, matching the insert at the front below.
    if (!batch_)
        beginInsertRows(IndexOf(parent), 0, 0);
    parent->children.insert(parent->children.begin(), std::move(node));
    if (!batch_)
        endInsertRows();
}

AlertNode* AlertTreeModel::AddGroup(AlertNode* parent, const QString& text) {
    auto node = std::make_unique<AlertNode>();
    node->text = text;
    AlertNode* raw = node.get();
    Insert(parent, std::move(node));
    return raw;
}

AlertNode* AlertTreeModel::AddRow(AlertNode* parent, const AlertRow& row, ShownNames names) {
    auto node = std::make_unique<AlertNode>();
    node->group = false;
    node->row = row;
    node->names = std::move(names);
    AlertNode* raw = node.get();
    Insert(parent, std::move(node));
    return raw;
}

void AlertTreeModel::ReportDeleted(const AlertNode& node) {
    for (const auto& child : node.children)
        ReportDeleted(*child);
    if (node.IsRow() && onRowDeleted)
        onRowDeleted(node.row);
}

void AlertTreeModel::Delete(AlertNode* node) {
    if (!node || node == &root_)
        return;
    AlertNode* parent = node->parent;
    // The row is found before erasing. ReportDeleted runs while the nodes still exist, so the
    // callback sees intact row values.
    const int row = RowOf(node);
    ReportDeleted(*node);
    if (!batch_)
        beginRemoveRows(IndexOf(parent), row, row);
    parent->children.erase(parent->children.begin() + row);
    if (!batch_)
        endRemoveRows();
}

void AlertTreeModel::DeleteAll() {
    // Rows are reported before the reset begins, while views still show them.
    ReportDeleted(root_);
    if (!batch_)
        beginResetModel();
    root_.children.clear();
    if (!batch_)
        endResetModel();
}

void AlertTreeModel::BeginBatch() {
    // Only the outermost call starts the reset. For example, Begin, Begin, End, End produces one
    // reset that ends at the second End.
    if (batch_++ == 0)
        beginResetModel();
}

void AlertTreeModel::EndBatch() {
    // Extra EndBatch calls at zero do nothing.
    if (batch_ > 0 && --batch_ == 0)
        endResetModel();
}

int AlertTreeModel::RowOf(const AlertNode* node) const {
    const AlertNode* parent = node->parent;
    // The root has no parent and counts as row 0.
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    // Nodes near the top are the ones asked for most often.
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return int(i);
    // Returns -1 when the node is not among its parent's children.
    return -1;
}

AlertNode* AlertTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<AlertNode*>(index.internalPointer()) : nullptr;
}

QModelIndex AlertTreeModel::IndexOf(const AlertNode* node, int column) const {
    // The root maps to the invalid index, which Qt treats as the top level.
    if (!node || node == &root_)
        return {};
    return createIndex(RowOf(node), column, const_cast<AlertNode*>(node));
}

QModelIndex AlertTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const AlertNode* p = parent.isValid() ? NodeOf(parent) : &root_;
    // Rejects rows or columns outside the current shape, so a stale view request yields an invalid
    // index.
    if (row < 0 || row >= p->ChildCount() || column < 0 || column >= columns_.size())
        return {};
    return createIndex(row, column, p->Child(row));
}

QModelIndex AlertTreeModel::parent(const QModelIndex& child) const {
    const AlertNode* node = NodeOf(child);
    // Top-level nodes have the root as their parent, which Qt expresses as an invalid index.
    if (!node || !node->parent || node->parent == &root_)
        return {};
    return IndexOf(node->parent);
}

int AlertTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, following Qt's tree convention.
    if (parent.column() > 0)
        return 0;
    const AlertNode* p = parent.isValid() ? NodeOf(parent) : &root_;
    return p->ChildCount();
}

int AlertTreeModel::columnCount(const QModelIndex&) const {
    return int(columns_.size());
}

QString AlertTreeModel::Text(const AlertNode& node, int column) const {
    if (column < 0 || column >= columns_.size())
        return QString();
    // Group nodes show their name in column 0 and nothing in the other columns.
    if (node.group)
        return column == 0 ? node.text : QString();
    const AlertRow& row = node.row;
    switch (columns_[column].field) {
    // An alert row's first column has no text; its severity picture comes from DecorationRole.
    case AlertColumn::Node:
        return QString();
    case AlertColumn::Time:
        return AlertTimeText(row.LogDate);
    case AlertColumn::Event:
        return row.Msg;
    case AlertColumn::Source:
        return ShownAddress(node.names.source, row.SrcIP);
    case AlertColumn::Destination:
        return ShownAddress(node.names.destination, row.DestIP);
    case AlertColumn::Detector:
        return DottedNet(row.LogHost);
    }
    return QString();
}

QVariant AlertTreeModel::data(const QModelIndex& index, int role) const {
    const AlertNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(*node, index.column());
    case Qt::BackgroundRole:
        return node->group ? QBrush(QColor(kGroupColour)) : QVariant();
    case Qt::ForegroundRole:
        return node->group ? QBrush(Qt::white) : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 && !node->group ? PictureIcon(PictureOf(node->row.Groups))
                                                   : QVariant();
    case kPictureRole:
        // Gives the picture number (50, 51 or 52) as an int, and nothing for group nodes.
        return node->group ? QVariant() : QVariant(int(PictureOf(node->row.Groups)));
    default:
        return {};
    }
}

QVariant AlertTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columns_.size())
        return columns_[section].title;
    return {};
}

void AlertTreeModel::sort(int column, Qt::SortOrder order) {
    // Ignored unless SetSortable(true) was called.
    if (!sortable_ || column < 0 || column >= columns_.size())
        return;
    auto key = [this, column](const std::unique_ptr<AlertNode>& n) { return Text(*n, column); };
    auto less = [&](const std::unique_ptr<AlertNode>& a, const std::unique_ptr<AlertNode>& b) {
        // Column 0 is compared as numbers. toLongLong gives 0 for text that is not a number, so
        // every alert row, whose first column is empty, sorts as 0.
        if (column == 0) {
            const qlonglong x = key(a).toLongLong(), y = key(b).toLongLong();
            return order == Qt::AscendingOrder ? x < y : y < x;
        }
        // QString::compare works by code units, so "2024-1-10" sorts before "2024-1-9".
        const int c = QString::compare(key(a), key(b));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    // Sorts each parent's children and then recurses into them. The stable sort keeps the existing
    // top-first order among equal keys.
    std::function<void(AlertNode&)> sortUnder = [&](AlertNode& node) {
        std::stable_sort(node.children.begin(), node.children.end(), less);
        for (auto& child : node.children)
            sortUnder(*child);
    };
    emit layoutAboutToBeChanged();
    // Nodes keep their identity while rows move, so persistent indexes are captured as node
    // pointers and rebuilt from them after the sort.
    const QModelIndexList before = persistentIndexList();
    QList<AlertNode*> nodes;
    for (const QModelIndex& i : before)
        nodes.append(NodeOf(i));
    sortUnder(root_);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(IndexOf(nodes[i], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

} // namespace lk
