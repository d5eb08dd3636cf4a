#pragma once
#include <QDialog>

class QAction;
class QPushButton;
class QTreeWidget;

namespace lk {

class EventFilterList;

// The filter list dialog: one line per rule; "删除" removes the selected rule at once.
class EventFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit EventFilterDialog(EventFilterList& list, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    QAction* DeleteAction() const { return delete_; }

private:
    void DeleteSelected();
    void UpdateDeleteState();

    EventFilterList& filters_;
    QTreeWidget* list_;
    QAction* delete_;
};

} // namespace lk
