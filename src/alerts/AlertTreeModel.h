#pragma once
#include <QAbstractItemModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace lk {

// One node of the alert tree: a group node (its text only) or an alert row (an empty text and
// one text per further column). Children are kept top first.
struct AlertNode {
    AlertNode* parent = nullptr;
    std::vector<std::unique_ptr<AlertNode>> children;
    QList<QString> texts; // column 0 is the node's own text
    bool group = false;
    int image = -1; // image number of an alert row

    bool IsRow() const { return texts.size() >= 6; }
    int ChildCount() const { return int(children.size()); }
    AlertNode* Child(int i) const { return children[size_t(i)].get(); }
    AlertNode* Bottom() const { return children.empty() ? nullptr : children.back().get(); }
};

// The alert window's tree as a Qt model: columns by title (some hidden), group nodes painted
// dark cyan with white text, alert rows with their severity picture. New nodes always go to
// the top of their parent. Structural changes are announced one by one, or, between
// BeginBatch() and EndBatch(), as one reset (the painting freeze of a rebuild).
class AlertTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr QRgb kGroupColour = 0x008080; // dark cyan
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit AlertTreeModel(QObject* parent = nullptr);
    ~AlertTreeModel() override;

    // Called for every alert row about to be deleted (its subtree's rows included).
    std::function<void(const AlertNode&)> onRowDeleted;

    // Removes every node and sets the columns. Hidden columns stay in the model.
    void SetColumns(const QStringList& titles, const QList<int>& hidden);
    const QStringList& Titles() const { return titles_; }
    bool IsHidden(int column) const { return hidden_.contains(column); }
    // The first column from the second one on with this title; -1 when there is none.
    int ColumnOf(const QString& title) const;

    AlertNode* Root() { return &root_; }
    const AlertNode* Root() const { return &root_; }
    // A new group node at the top of `parent` (nullptr: the top level).
    AlertNode* AddGroup(AlertNode* parent, const QString& text);
    // A new alert row at the top of `parent`.
    AlertNode* AddRow(AlertNode* parent, QList<QString> texts, int image);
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
    QStringList titles_;
    QList<int> hidden_;
    int batch_ = 0;
    bool sortable_ = false;
};

} // namespace lk
