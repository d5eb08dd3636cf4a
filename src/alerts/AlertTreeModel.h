#pragma once
#include "alerts/AlertModes.h"
#include "alerts/AlertRecord.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lk {

// The pictures of alert rows by severity, numbered as in the console's image list.
enum class AlertPicture { Medium = 50, High = 51, Other = 52 };
AlertPicture PictureOf(quint32 groups);

// What the address display gave for a row's source and destination when the row went in:
// a name, or nothing for the dotted address. Rows keep what they got.
struct ShownNames {
    std::optional<QString> source;
    std::optional<QString> destination;
};

// One node of the alert tree: a group node (its text only) or an alert row (its values).
// Children are kept top first.
struct AlertNode {
    AlertNode* parent = nullptr;
    std::vector<std::unique_ptr<AlertNode>> children;
    bool group = true;
    QString text; // a group's name
    AlertRow row; // an alert row's values
    ShownNames names;

    bool IsRow() const { return !group; }
    int ChildCount() const { return int(children.size()); }
    AlertNode* Child(int i) const { return children[size_t(i)].get(); }
    AlertNode* Bottom() const { return children.empty() ? nullptr : children.back().get(); }
};

// The alert window's tree as a Qt model: the grouping's columns (some hidden), group nodes
// painted dark cyan with white text, alert rows with their severity picture. Texts are made
// from the rows' values when they are asked for. New nodes always go to the top of their
// parent. Structural changes are announced one by one, or, between BeginBatch() and
// EndBatch(), as one reset (the painting freeze of a rebuild).
class AlertTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr QRgb kGroupColour = 0x008080; // dark cyan
    static constexpr int kPictureRole = Qt::UserRole + 1;

    explicit AlertTreeModel(QObject* parent = nullptr);
    ~AlertTreeModel() override;

    // Called for every alert row about to be deleted (its subtree's rows included).
    std::function<void(const AlertRow&)> onRowDeleted;

    // Removes every node and sets the columns. Hidden columns stay in the model.
    void SetColumns(const QList<AlertColumnSpec>& columns, const QList<int>& hidden);
    const QList<AlertColumnSpec>& Columns() const { return columns_; }
    bool IsHidden(int column) const { return hidden_.contains(column); }
    // The first column from the second one on that shows this field; -1 when there is none.
    int ColumnOf(AlertColumn field) const;

    AlertNode* Root() { return &root_; }
    const AlertNode* Root() const { return &root_; }
    // A new group node at the top of `parent` (nullptr: the top level).
    AlertNode* AddGroup(AlertNode* parent, const QString& text);
    // A new alert row at the top of `parent`.
    AlertNode* AddRow(AlertNode* parent, const AlertRow& row, ShownNames names);
    // Deletes a node with everything under it.
    void Delete(AlertNode* node);
    // Deletes every node (the columns stay).
    void DeleteAll();

    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return batch_ > 0; }

    // Whether clicking a header sorts (the first column as numbers).
    void SetSortable(bool on) { sortable_ = on; }
    bool Sortable() const { return sortable_; }

    AlertNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const AlertNode* node, int column = 0) const;
    // The text a node shows in a column.
    QString Text(const AlertNode& node, int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    int RowOf(const AlertNode* node) const;
    void ReportDeleted(const AlertNode& node);
    void Insert(AlertNode* parent, std::unique_ptr<AlertNode> node);

    AlertNode root_;
    QList<AlertColumnSpec> columns_;
    QList<int> hidden_;
    int batch_ = 0;
    bool sortable_ = false;
};

} // namespace lk
