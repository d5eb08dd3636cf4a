/*
 * Builds the side bar as a vertical stack of header buttons, each followed by a list of icon
 * items, and keeps one section open at a time by showing only its list. Sections are appended by
 * AddSection and filled by AddItem, both addressed by the index AddSection returned; the accessors
 * index sections_ without bounds checks, while SelectSection and ChooseItem ignore out-of-range
 * values. A header click opens its section; an item click, or ChooseItem, goes through
 * OnItemClicked, which sets the bold highlight by the section's keepsSelection flag and then emits
 * itemChosen with the section and row.
 */
#include "shell/SideBarWidget.h"

#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lk {

namespace {
// Each cell is the bar width by the icon height plus 30 pixels for the caption under it: 96 by 62
// with the current constants.
constexpr QSize kCell(SideBarWidget::kCellWidth, SideBarWidget::kItemSize + 30);
} // namespace

SideBarWidget::SideBarWidget(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

int SideBarWidget::AddSection(const QString& caption, bool keepsSelection) {
    // The new index is the count before appending, so sections number 0, 1, 2 in order of
    // addition; it is also baked into the object names and the signal lambdas below.
    const int index = int(sections_.size());
    Section s;
    s.caption = caption;
    s.keepsSelection = keepsSelection;
    s.header = new QToolButton(this);
    s.header->setText(caption);
    s.header->setObjectName(QStringLiteral("SideBarSection%1").arg(index));
    s.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    s.header->setFixedHeight(22);
    s.list = new QListWidget(this);
    s.list->setObjectName(QStringLiteral("SideBarItems%1").arg(index));
    s.list->setViewMode(QListView::IconMode);
    s.list->setFlow(QListView::TopToBottom);
    s.list->setMovement(QListView::Static);
    // Top-to-bottom flow without wrapping keeps every item in one column that scrolls vertically.
    s.list->setWrapping(false);
    s.list->setWordWrap(false);
    s.list->setTextElideMode(Qt::ElideRight);
    s.list->setIconSize(QSize(kItemSize, kItemSize));
    s.list->setGridSize(kCell);
    s.list->setFrameShape(QFrame::NoFrame);
    s.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s.list->setSelectionMode(QAbstractItemView::SingleSelection);
    s.list->setMouseTracking(true);
    // Lists start hidden; SelectSection shows the open one.
    s.list->hide();
    layout_->addWidget(s.header);
    // Each list has stretch 1, and since only one is visible it takes all spare height while the
    // headers stay at their fixed 22 pixels.
    layout_->addWidget(s.list, 1);
    // The lambdas capture the index by value; sections are only ever appended, so it keeps
    // pointing at the same section.
    connect(s.header, &QToolButton::clicked, this, [this, index] { SelectSection(index); });
    connect(s.list, &QListWidget::itemClicked, this,
            [this, index](QListWidgetItem* item) { OnItemClicked(index, item); });
    // Copies the hovered item's hint to the list's status tip; itemEntered fires on plain hovering
    // only because mouse tracking is switched on above.
    connect(s.list, &QListWidget::itemEntered, this, [](QListWidgetItem* item) {
        if (QWidget* w = item->listWidget())
            w->setStatusTip(item->statusTip());
    });
    sections_.append(s);
    // The first section added opens at once, so current_ stays -1 only while the bar has no
    // sections.
    if (current_ < 0)
        SelectSection(0);
    return index;
}

void SideBarWidget::AddItem(int section, const QString& caption, const QString& hint,
                            const QIcon& icon) {
    // section is not checked and must be a value AddSection returned; the list becomes the item's
    // parent and owns it.
    auto* item = new QListWidgetItem(icon, caption, sections_[section].list);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setSizeHint(kCell); // equal cells keep the icons in one column
}

int SideBarWidget::ItemCount(int section) const {
    return sections_[section].list->count();
}

QString SideBarWidget::SectionCaption(int section) const {
    return sections_[section].caption;
}

QString SideBarWidget::ItemCaption(int section, int item) const {
    return sections_[section].list->item(item)->text();
}

QString SideBarWidget::ItemHint(int section, int item) const {
    return sections_[section].list->item(item)->toolTip();
}

bool SideBarWidget::KeepsSelection(int section) const {
    return sections_[section].keepsSelection;
}

// Every section is updated, so exactly one list is visible and one header bold; selecting the open
// section again just repeats that.
void SideBarWidget::SelectSection(int section) {
    if (section < 0 || section >= sections_.size())
        return;
    current_ = section;
    for (int i = 0; i < sections_.size(); ++i) {
        sections_[i].list->setVisible(i == section);
        QFont f = sections_[i].header->font();
        f.setBold(i == section);
        sections_[i].header->setFont(f);
    }
}

// Out-of-range indices do nothing and emit nothing.
void SideBarWidget::ChooseItem(int section, int item) {
    if (section < 0 || section >= sections_.size() || item < 0 || item >= ItemCount(section))
        return;
    SelectSection(section);
    QListWidget* list = sections_[section].list;
    // Under single selection this selects the row, so in a section that drops its highlight
    // OnItemClicked clears it again right after.
    list->setCurrentRow(item);
    OnItemClicked(section, list->item(item));
}

// Reads the selection rather than the bold font; in a section that does not keep selection this is
// -1 after any pick.
int SideBarWidget::SelectedItem() const {
    if (current_ < 0)
        return -1;
    const auto selected = sections_[current_].list->selectedItems();
    return selected.isEmpty() ? -1 : sections_[current_].list->row(selected.first());
}

void SideBarWidget::OnItemClicked(int section, QListWidgetItem* item) {
    QListWidget* list = sections_[section].list;
    const int row = list->row(item);
    if (sections_[section].keepsSelection) {
        MarkActive(list, item);
    } else {
        list->clearSelection();
        MarkActive(list, nullptr);
    }
    // Emitted after the highlight is settled, so a slot calling SelectedItem sees the final state.
    emit itemChosen(section, row);
}

// Rewrites every item's font, bolding only active; with nullptr no item stays bold.
void SideBarWidget::MarkActive(QListWidget* list, QListWidgetItem* active) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* it = list->item(i);
        QFont f = it->font();
        f.setBold(it == active);
        it->setFont(f);
    }
}

} // namespace lk
