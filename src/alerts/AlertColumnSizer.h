#pragma once
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QString>

class QTreeView;

namespace lk {

class AlertTreeModel;
struct AlertNode;

// Sizes the columns of the alert tree. When the first rows of a grouping come in, every column
// but the last takes the width of its texts (at least a width that suits what it shows) and
// the last takes the rest of the tree; after that a column widens for a longer name and never
// narrows by itself. A width the operator sets is kept, also through regroupings.
class AlertColumnSizer {
public:
    AlertColumnSizer(QTreeView* tree, const AlertTreeModel& model);
    ~AlertColumnSizer();
    AlertColumnSizer(const AlertColumnSizer&) = delete;
    AlertColumnSizer& operator=(const AlertColumnSizer&) = delete;

    // The grouping's columns were set (the model was reset): hides the hidden ones and fits
    // the others, now if there are rows, else when the first row comes.
    void ColumnsChanged();
    // A node was added to the tree.
    void NodeAdded(const AlertNode& node, const QModelIndex& index);

private:
    void Fit();
    void Widen(int column, const QString& text, int indent);
    void KeepOperatorWidth(int column, int width);
    int LastVisibleColumn() const;
    int TextWidth(const QString& text);
    int CellPadding() const;

    QTreeView* tree_;
    const AlertTreeModel& model_;
    QMetaObject::Connection resized_;
    // Column widths the operator has set, by column title.
    QHash<QString, int> operatorWidths_;
    QHash<QString, int> textWidths_; // measured names
    bool sizing_ = false;
    bool fitPending_ = true;
};

} // namespace lk
