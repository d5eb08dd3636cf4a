#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;

namespace lk {

// A narrow bar of sections, one open at a time, each a column of icon items. Picking an item
// emits itemChosen; in a section that keeps its selection the item stays highlighted (bold),
// otherwise the highlight is dropped right after.
class SideBarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemSize = 32;
    // An item's cell: wide enough for the longest caption on one line under its icon.
    static constexpr int kCellWidth = 96;

    explicit SideBarWidget(QWidget* parent = nullptr);

    int AddSection(const QString& caption, bool keepsSelection);
    void AddItem(int section, const QString& caption, const QString& hint, const QIcon& icon);

    int SectionCount() const { return int(sections_.size()); }
    int ItemCount(int section) const;
    QString SectionCaption(int section) const;
    QString ItemCaption(int section, int item) const;
    QString ItemHint(int section, int item) const;
    bool KeepsSelection(int section) const;

    // Opens a section (its items become visible).
    void SelectSection(int section);
    int CurrentSection() const { return current_; }
    // Picks an item as a click would: opens its section, emits itemChosen.
    void ChooseItem(int section, int item);
    // The highlighted item of the open section, or -1.
    int SelectedItem() const;

signals:
    void itemChosen(int section, int item);

private:
    struct Section {
        QString caption;
        bool keepsSelection = true;
        QToolButton* header = nullptr;
        QListWidget* list = nullptr;
    };
    void OnItemClicked(int section, QListWidgetItem* item);
    void MarkActive(QListWidget* list, QListWidgetItem* active);

    QVBoxLayout* layout_;
    QList<Section> sections_;
    int current_ = -1;
};

} // namespace lk
