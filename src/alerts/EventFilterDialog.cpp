/*
 * A dialog that lists the rules of an EventFilterList and deletes them. Rows are built once in the
 * constructor, and each keeps its rule's three keys in column 0's data roles. Deleting reads those
 * keys back, removes the first matching rule from the list and drops the row. The Delete action,
 * its shortcut and its button are enabled only while a row is selected.
 */
#include "alerts/EventFilterDialog.h"

#include "alerts/AlertRecord.h"
#include "alerts/EventFilter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lk {

namespace {
const QString kNone = QStringLiteral("-");

// The rule a row shows, kept with the row (column 0) so that deleting needs no text read back.
constexpr int kRuleIdRole = Qt::UserRole;
constexpr int kSourceRole = Qt::UserRole + 1;
constexpr int kDestinationRole = Qt::UserRole + 2;

// 0 means any address and shows as "-".
QString AddressText(quint32 net) {
    return net ? DottedNet(net) : kNone;
}
} // namespace

EventFilterDialog::EventFilterDialog(EventFilterList& list, QWidget* parent)
    : QDialog(parent), filters_(list) {
    setObjectName(QStringLiteral("EventFilterDialog"));
    setWindowTitle(QStringLiteral("事件过滤"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("编辑"));
    list_ = new QTreeWidget(page);
    list_->setObjectName(QStringLiteral("filterList"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("事件ID"), QStringLiteral("事件"), QStringLiteral("源"),
                            QStringLiteral("目的")});
    list_->header()->resizeSection(0, 60);
    list_->header()->resizeSection(1, 160);
    for (const EventFilterRule& f : filters_.Rules()) {
        // A rule for any event (RuleID 0) shows "-" in both event columns, whatever its name.
        const bool anyEvent = f.RuleID == 0;
        auto* item = new QTreeWidgetItem(list_, {anyEvent ? kNone : QString::number(f.RuleID),
                                                 anyEvent ? kNone : f.name, AddressText(f.source),
                                                 AddressText(f.destination)});
        // The keys are stored as numbers, so deleting never parses the text shown in the columns.
        item->setData(0, kRuleIdRole, f.RuleID);
        item->setData(0, kSourceRole, f.source);
        item->setData(0, kDestinationRole, f.destination);
    }
    (new QVBoxLayout(page))->addWidget(list_);

    delete_ = new QAction(QStringLiteral("删除"), this);
    delete_->setObjectName(QStringLiteral("ActDelete"));
    delete_->setShortcut(QKeySequence::Delete);
    // Added to the dialog so the Delete key works anywhere in it, not only in the list.
    addAction(delete_);
    connect(delete_, &QAction::triggered, this, &EventFilterDialog::DeleteSelected);
    auto* deleteButton = new QPushButton(delete_->text(), this);
    deleteButton->setObjectName(QStringLiteral("btnDelete"));
    connect(deleteButton, &QPushButton::clicked, delete_, &QAction::trigger);
    // The button follows the action's enabled state, which UpdateDeleteState sets.
    connect(delete_, &QAction::changed, deleteButton,
            [this, deleteButton] { deleteButton->setEnabled(delete_->isEnabled()); });
    auto* exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("btnExit"));
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(deleteButton);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &EventFilterDialog::UpdateDeleteState);
    // Sets the starting state; nothing is selected yet, so Delete starts disabled.
    UpdateDeleteState();
}

void EventFilterDialog::UpdateDeleteState() {
    delete_->setEnabled(!list_->selectedItems().isEmpty());
}

// The list allows single selection only, so the first item is the only one. One rule with the
// row's keys is removed; with duplicate rules the first goes and the others stay, each still shown
// by a row.
void EventFilterDialog::DeleteSelected() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    filters_.Remove(item->data(0, kRuleIdRole).toUInt(), item->data(0, kSourceRole).toUInt(),
                    item->data(0, kDestinationRole).toUInt());
    delete item;
    // Recomputed after the deleted item has left the selection.
    UpdateDeleteState();
}

} // namespace lk
