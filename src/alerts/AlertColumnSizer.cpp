#include "alerts/AlertColumnSizer.h"

#include "alerts/AlertTreeModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

namespace lk {

namespace {

// The least width of a column, from the text it typically holds.
int MinimumWidth(AlertColumn field, const QFontMetrics& metrics) {
    const char* sample = "0";
    switch (field) {
    case AlertColumn::Node:
        sample = "扫描探测攻击 ..";
        break;
    case AlertColumn::Time:
        sample = "2026-12-12 23:59:59 .";
        break;
    case AlertColumn::Event:
        sample = "事件名称事件名称事件名称";
        break;
    case AlertColumn::Source:
    case AlertColumn::Destination:
        sample = "255.255.255.255 .";
        break;
    case AlertColumn::Detector:
        sample = "255.255.255.255";
        break;
    }
    return metrics.horizontalAdvance(QString::fromUtf8(sample)) + 12;
}

bool HasRows(const AlertNode& node) {
    for (const auto& child : node.children)
        if (child->IsRow() || HasRows(*child))
            return true;
    return false;
}

// Marks the sizes set while it lives as the program's own, not the operator's.
class SizingScope {
public:
    explicit SizingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~SizingScope() { flag_ = false; }
    SizingScope(const SizingScope&) = delete;
    SizingScope& operator=(const SizingScope&) = delete;

private:
    bool& flag_;
};

} // namespace

AlertColumnSizer::AlertColumnSizer(QTreeView* tree, const AlertTreeModel& model)
    : tree_(tree), model_(model) {
    QHeaderView* header = tree_->header();
    header->setStretchLastSection(true);
    resized_ =
        QObject::connect(header, &QHeaderView::sectionResized, tree_,
                         [this](int column, int, int width) { KeepOperatorWidth(column, width); });
}

AlertColumnSizer::~AlertColumnSizer() {
    QObject::disconnect(resized_);
}

void AlertColumnSizer::ColumnsChanged() {
    {
        const SizingScope scope(sizing_);
        for (int c = 0; c < model_.columnCount(); ++c)
            tree_->setColumnHidden(c, model_.IsHidden(c));
    }
    Fit();
    fitPending_ = !HasRows(*model_.Root());
}

void AlertColumnSizer::NodeAdded(const AlertNode& node, const QModelIndex& index) {
    if (fitPending_) {
        if (node.IsRow()) {
            fitPending_ = false;
            Fit();
        }
        return;
    }
    // Only the texts of varying length are measured: names of events, groups and machines.
    // The other columns hold texts of a fixed form that their first width already fits.
    if (node.group) {
        int depth = 1;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++depth;
        Widen(0, node.text, depth * tree_->indentation());
        return;
    }
    Widen(model_.ColumnOf(AlertColumn::Event), node.row.Msg, 0);
    if (node.names.source)
        Widen(model_.ColumnOf(AlertColumn::Source), *node.names.source, 0);
    if (node.names.destination)
        Widen(model_.ColumnOf(AlertColumn::Destination), *node.names.destination, 0);
}

int AlertColumnSizer::LastVisibleColumn() const {
    for (int c = model_.columnCount() - 1; c >= 0; --c)
        if (!tree_->isColumnHidden(c))
            return c;
    return -1;
}

void AlertColumnSizer::Fit() {
    QHeaderView* header = tree_->header();
    const int last = LastVisibleColumn();
    const SizingScope scope(sizing_);
    for (int c = 0; c < model_.columnCount(); ++c) {
        if (c == last || tree_->isColumnHidden(c))
            continue;
        const AlertColumnSpec& column = model_.Columns()[c];
        const auto kept = operatorWidths_.constFind(column.title);
        if (kept != operatorWidths_.constEnd()) {
            header->resizeSection(c, *kept);
            continue;
        }
        tree_->resizeColumnToContents(c);
        header->resizeSection(
            c, std::max(MinimumWidth(column.field, tree_->fontMetrics()), header->sectionSize(c)));
    }
}

void AlertColumnSizer::Widen(int column, const QString& text, int indent) {
    if (column < 0 || column == LastVisibleColumn() || tree_->isColumnHidden(column) ||
        operatorWidths_.contains(model_.Columns()[column].title))
        return;
    const int needed = indent + TextWidth(text) + CellPadding();
    QHeaderView* header = tree_->header();
    if (needed <= header->sectionSize(column))
        return;
    const SizingScope scope(sizing_);
    header->resizeSection(column, needed);
}

void AlertColumnSizer::KeepOperatorWidth(int column, int width) {
    // The last column's width follows the tree's; only the others are the operator's choice.
    if (sizing_ || column >= model_.Columns().size() || column == LastVisibleColumn() ||
        tree_->isColumnHidden(column))
        return;
    operatorWidths_.insert(model_.Columns()[column].title, width);
}

int AlertColumnSizer::TextWidth(const QString& text) {
    // The same names come again and again; measuring one is the dear part.
    constexpr qsizetype kMaxMeasured = 4096;
    if (const auto known = textWidths_.constFind(text); known != textWidths_.constEnd())
        return *known;
    if (textWidths_.size() >= kMaxMeasured)
        textWidths_.clear();
    const int width = tree_->fontMetrics().horizontalAdvance(text);
    textWidths_.insert(text, width);
    return width;
}

int AlertColumnSizer::CellPadding() const {
    // The margins an item view leaves on both sides of a cell's text, and a little air.
    return 2 * (tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1) + 4;
}

} // namespace lk
