/*
 * Builds and runs the rule editor dialog: four tabbed rule trees (system rules under a chosen
 * grouping, plus custom, URL filter and keyword filter rules), an action tree and a description
 * pane. Load reads the template into rules_, the map keyed by rule id that every edit, delete and
 * save works on, and fills each tree from its id range. Row check boxes hold the active flags
 * until TakeActiveFlags copies them back, which Save and ChangeGrouping do first; action boxes
 * instead write into rules_ at once. The updating_ counter, raised through Updating, marks changes
 * the editor makes itself, so the item, selection and page handlers ignore them.
 */
#include "rules/RuleEditorWindow.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"
#include "public/GbkText.h"
#include "rules/TemplateLoadProgress.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lk {

namespace {

// Rule tree columns: 0 holds the check box and the root name, 1 the event name, and 2 the id that
// RowId parses back.
constexpr int kIdColumn = 2;
constexpr int kMsgColumn = 1;
// The progress bar runs up to this bound; Load sets it there at the end, whatever count
// LoadRuleMap reported.
constexpr int kProgressMax = 1000;
// Load keeps at most this many characters of the template path.
constexpr qsizetype kTemplatePathChars = 511;

const QString kCaption = QStringLiteral("入侵侦测系统");

// Keeps the editor's own box changes from being taken as the operator's.
class Updating {
public:
    // Nested guards stack, so the counter stays raised until the outermost guard ends; handlers
    // test updating_ for nonzero.
    explicit Updating(int& depth) : depth_(depth) { ++depth_; }
    ~Updating() { --depth_; }

private:
    int& depth_;
};

// Roots are top-level items with no parent, so a row is any item that has one; null is neither.
bool IsRow(const QTreeWidgetItem* item) {
    return item && item->parent();
}

quint32 RowId(const QTreeWidgetItem* row) {
    return row->text(kIdColumn).toUInt();
}

// Clearing the check-state data, not just the flag, removes the box drawn for an empty root.
void HideBox(QTreeWidgetItem* item) {
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setData(0, Qt::CheckStateRole, QVariant());
}

void ShowBox(QTreeWidgetItem* item, Qt::CheckState state) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, state);
}

// Example: 2 of 4 set gives PartiallyChecked; 0 of 0 gives Unchecked, because the zero test comes
// first.
Qt::CheckState StateOf(int set, int total) {
    return set == 0 ? Qt::Unchecked : set == total ? Qt::Checked : Qt::PartiallyChecked;
}

// One entry per tab, in tab order and indexed by the Page values. Each entry holds the tree's
// object name, the root caption of a single-root tree, the id range the tree shows and the help
// topic number that OnPageChanged opens.
struct PageInfo {
    const char16_t* caption;
    const char* tree;
    const char16_t* root; // nullptr: the roots of the grouping
    RuleIdRange range;
    int helpTopic;
};
const PageInfo kPages[] = {
    {u"系统规则编辑", "tvRuleEdit", nullptr, kSystemRules, 109},
    {u"用户自定义", "tvCustom", u"用户自定义规则", kCustomRules, 104},
    {u"URL过滤", "tvURL", u"URL过滤规则", kUrlFilterRules, 105},
    {u"关键字过滤", "tvKey", u"关键字过滤规则", kKeywordFilterRules, 106},
};

} // namespace

RuleEditorWindow::RuleEditorWindow(QWidget* parent, RuleEditorHooks hooks)
    : QDialog(parent), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("RuleEditorWindow"));
    setWindowTitle(QStringLiteral("规则查阅&编辑"));
    BuildWidgets();
    resize(1000, 680);
}

RuleEditorWindow::~RuleEditorWindow() = default;

QTreeWidget* RuleEditorWindow::MakeRuleTree(const QString& name) {
    auto* tree = new QTreeWidget;
    tree->setObjectName(name);
    tree->setColumnCount(3);
    tree->setHeaderLabels(
        {QStringLiteral("类别"), QStringLiteral("事件名称"), QStringLiteral("事件编号")});
    tree->header()->resizeSection(0, 80);
    tree->header()->resizeSection(1, 300);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAutoExpandDelay(0);
    tree->setUniformRowHeights(true);
    // Every item change in any rule tree goes through OnRuleItemChanged, which ignores the
    // editor's own changes.
    connect(tree, &QTreeWidget::itemChanged, this, [this, tree](QTreeWidgetItem* item, int column) {
        OnRuleItemChanged(tree, item, column);
    });
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree] {
        if (updating_)
            return;
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        // An emptied selection clears the actions only when this tree held it, so clearing another
        // tab's tree leaves the shown actions alone.
        if (!selected.isEmpty())
            ShowActionsFor(tree, selected.first());
        else if (selectedTree_ == tree)
            ShowActionsFor(tree, nullptr);
    });
    return tree;
}

void RuleEditorWindow::BuildWidgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const auto action = [this](const char* name, const QString& text, const QKeySequence& key) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    actAdd_ = action("ActAdd", QStringLiteral("增加规则..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    actDelete_ = action("ActDelete", QStringLiteral("删除"), QKeySequence(Qt::Key_Delete));
    actSave_ = action("ActSave", QStringLiteral("存盘"), QKeySequence(Qt::CTRL | Qt::Key_S));
    actSearch_ =
        action("ActSearch", QStringLiteral("搜索特定事件..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    actHelp_ = action("ActHelp", QStringLiteral("帮助"), {});
    actHelp_->setVisible(false);
    actExit_ = action("ActExit", QStringLiteral("退出规则编辑"), {});
    // A supplied addRule hook replaces the built-in CustomRuleAdder dialog.
    connect(actAdd_, &QAction::triggered, this, [this] {
        if (hooks_.addRule)
            hooks_.addRule(*this);
        else
            CustomRuleAdder(appPath_, hooks_.pickObject)(*this);
        UpdateCommandStates();
    });
    connect(actDelete_, &QAction::triggered, this, &RuleEditorWindow::DeleteSelected);
    connect(actSave_, &QAction::triggered, this, [this] { Save(); });
    connect(actSearch_, &QAction::triggered, this, &RuleEditorWindow::Search);
    connect(actHelp_, &QAction::triggered, this, [this] {
        if (pane_)
            pane_->Navigate(HelpPage(QStringLiteral("html/install/107.htm")));
    });
    connect(actExit_, &QAction::triggered, this, &RuleEditorWindow::reject);

    auto* menus = new QMenuBar(this);
    QMenu* help = menus->addMenu(QStringLiteral("帮助"));
    QAction* collapse = help->addAction(QStringLiteral("收缩全部节点"));
    QAction* expand = help->addAction(QStringLiteral("展开全部节点"));
    collapse->setObjectName(QStringLiteral("MenuCollapseAll"));
    expand->setObjectName(QStringLiteral("MenuExpandAll"));
    connect(collapse, &QAction::triggered, this, &RuleEditorWindow::CollapseAll);
    connect(expand, &QAction::triggered, this, &RuleEditorWindow::ExpandAll);
    help->addAction(actHelp_);
    help->addAction(actExit_);
    layout->setMenuBar(menus);

    auto* tools = new QToolBar(this);
    tools->addAction(actAdd_);
    tools->addAction(actDelete_);
    tools->addAction(actSave_);
    tools->addSeparator();
    cbSearch_ = new QComboBox(tools);
    cbSearch_->setObjectName(QStringLiteral("cbSearch"));
    cbSearch_->setEditable(true);
    cbSearch_->setMinimumWidth(100);
    tools->addWidget(cbSearch_);
    tools->addAction(actSearch_);
    tools->addSeparator();
    cbGroup_ = new QComboBox(tools);
    cbGroup_->setObjectName(QStringLiteral("cbGroup"));
    cbGroup_->addItems(RuleGroupingNames());
    // The box starts on the attack-class grouping, the same grouping that Load resets grouping_
    // to.
    cbGroup_->setCurrentIndex(int(RuleGrouping::AttackClass));
    // activated fires only on the operator's choice, so the setCurrentIndex call in ChangeGrouping
    // does not re-enter it.
    connect(cbGroup_, &QComboBox::activated, this,
            [this](int index) { ChangeGrouping(RuleGrouping(index)); });
    tools->addWidget(cbGroup_);
    tools->addAction(actExit_);
    layout->addWidget(tools);

    auto* split = new QSplitter(Qt::Horizontal, this);
    pages_ = new QTabWidget(split);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setTabPosition(QTabWidget::South);
    for (int i = 0; i < 4; ++i) {
        trees_[i] = MakeRuleTree(QString::fromLatin1(kPages[i].tree));
        pages_->addTab(trees_[i], QString::fromUtf16(kPages[i].caption));
    }
    // Only the system tree has several roots, so only it shows expand arrows.
    trees_[SystemPage]->setRootIsDecorated(true);
    connect(pages_, &QTabWidget::currentChanged, this, &RuleEditorWindow::OnPageChanged);

    auto* right = new QSplitter(Qt::Vertical, split);
    actionTree_ = new QTreeWidget(right);
    actionTree_->setObjectName(QStringLiteral("actionTree"));
    actionTree_->setHeaderHidden(true);
    actionTree_->setItemsExpandable(false);
    BuildActionTree();
    // The pane comes from the makePane hook when one is set, and otherwise is the embedded browser
    // pane.
    pane_ = hooks_.makePane ? hooks_.makePane(right) : MakeWebDescriptionPane(right);
    right->addWidget(pane_->Widget());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* bar = new QStatusBar(this);
    status_ = new QLabel(bar);
    status_->setObjectName(QStringLiteral("StatusText"));
    bar->addWidget(status_, 1);
    layout->addWidget(bar);
}

void RuleEditorWindow::BuildActionTree() {
    Updating guard(updating_);
    auto* root = new QTreeWidgetItem(actionTree_, {QStringLiteral("入侵侦测系统相应的动作类型")});
    int index = 0;
    // Each action item carries its bit as UserRole data. The firewall entry gets product children
    // with no data, and those read back as bit 0.
    for (const RuleActionItem& a : RuleActionItems()) {
        auto* item = new QTreeWidgetItem(root, {QString::fromUtf16(a.text)});
        item->setData(0, Qt::UserRole, a.bit);
        item->setCheckState(0, Qt::Unchecked);
        if (index++ == kFirewallActionIndex) {
            for (const QString& product : FirewallProductNames())
                new QTreeWidgetItem(item, {product});
        }
    }
    actionTree_->expandAll();
    connect(actionTree_, &QTreeWidget::itemChanged, this, &RuleEditorWindow::OnActionItemChanged);
    DisableActionTree();
}

QTreeWidget* RuleEditorWindow::Tree(Page page) const {
    return trees_[page];
}

int RuleEditorWindow::CurrentPage() const {
    return pages_->currentIndex();
}

QTreeWidget* RuleEditorWindow::CurrentTree() const {
    // currentIndex is -1 when the tab widget has no current tab; clamping keeps the index inside
    // trees_.
    return trees_[std::clamp(CurrentPage(), 0, 3)];
}

QUrl RuleEditorWindow::HelpPage(const QString& relative) const {
    // Without an install path the URL is empty, which the pane treats as having no page.
    if (appPath_.isEmpty())
        return {};
    return QUrl::fromLocalFile(
        AppFile(appPath_, InstallPaths::kHelp.toString() + QLatin1Char('/') + relative));
}

void RuleEditorWindow::Open(const QString& appPath, const QString& templatePath) {
    Load(appPath, templatePath);
    exec();
}

void RuleEditorWindow::Load(const QString& appPath, const QString& templatePath) {
    appPath_ = appPath;
    templatePath_ = templatePath.left(kTemplatePathChars);
    status_->setText(QStringLiteral("当前编辑模版-") + templatePath_);
    cbSearch_->setEditText(QString());
    rules_.clear();
    // Dropping the selection pointers before the trees are rebuilt keeps them from pointing at
    // deleted items.
    selectedTree_ = nullptr;
    selectedItem_ = nullptr;

    auto* progress = new TemplateLoadProgress(this);
    progress->SetMax(kProgressMax);
    progress->show();
    // The callback moves the progress bar with each count that LoadRuleMap reports.
    LoadRuleMap(templatePath_, header_, rules_,
                [progress](int count) { progress->SetPosition(count); });

    // Each load starts on the attack-class grouping, whatever grouping the operator chose before.
    grouping_ = RuleGrouping::AttackClass;
    cbGroup_->setCurrentIndex(int(grouping_));
    FillSystemTree();
    for (int i = CustomPage; i <= KeywordPage; ++i)
        FillSingleRootTree(trees_[i], QString::fromUtf16(kPages[i].root), kPages[i].range);
    progress->SetPosition(kProgressMax);
    progress->close();

    {
        // Switching to the system tab under the guard keeps OnPageChanged from asking to save or
        // opening a help page.
        Updating guard(updating_);
        pages_->setCurrentIndex(SystemPage);
    }
    SetModified(false);
    // With no selection after a load, the action tree is cleared and disabled.
    DisableActionTree();
    UpdateCommandStates();
}

QTreeWidgetItem* RuleEditorWindow::AddRuleRow(QTreeWidget* /*tree*/, const RuleEntry& rule,
                                              QTreeWidgetItem* root) {
    Updating guard(updating_);
    auto* row = new QTreeWidgetItem;
    row->setText(kMsgColumn, FromGbk(rule.msg));
    row->setText(kIdColumn, QString::number(rule.id));
    // Rows are checkable but not editable; their box is the rule's active flag.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(0, rule.active ? Qt::Checked : Qt::Unchecked);
    // Inserting at position 0 reverses the map's ascending order: ids 5, 6, 7 end up listed as 7,
    // 6, 5. The single-root trees keep this order, while FillSystemTree sorts each root by name
    // afterwards.
    root->insertChild(0, row);
    return row;
}

// An empty root loses its box. Otherwise its box shows how many rows are checked: 3 of 3 gives
// Checked, and 1 of 3 gives PartiallyChecked.
void RuleEditorWindow::UpdateRootState(QTreeWidgetItem* root) {
    Updating guard(updating_);
    const int total = root->childCount();
    if (total == 0) {
        HideBox(root);
        return;
    }
    int set = 0;
    for (int i = 0; i < total; ++i)
        set += root->child(i)->checkState(0) == Qt::Checked;
    ShowBox(root, StateOf(set, total));
}

void RuleEditorWindow::UpdateAllRoots(QTreeWidget* tree) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        UpdateRootState(tree->topLevelItem(i));
}

void RuleEditorWindow::FillSystemTree() {
    Updating guard(updating_);
    QTreeWidget* tree = trees_[SystemPage];
    // Clearing the tree deletes the selected row, so a selection held in it is dropped first.
    if (selectedTree_ == tree) {
        selectedTree_ = nullptr;
        selectedItem_ = nullptr;
    }
    tree->clear();
    QList<QTreeWidgetItem*> roots;
    for (const QString& name : GroupingRoots(grouping_)) {
        auto* root = new QTreeWidgetItem({name});
        root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        roots.append(root);
    }
    for (auto it = rules_.lower_bound(kSystemRules.first);
         it != rules_.end() && it->first <= kSystemRules.last; ++it)
        AddRuleRow(tree, it->second, roots[GroupingRootIndex(grouping_, it->second.group)]);
    tree->addTopLevelItems(roots);
    for (QTreeWidgetItem* root : roots) {
        root->setFirstColumnSpanned(true);
        root->sortChildren(kMsgColumn, Qt::AscendingOrder); // needs the view: after adding
    }
    UpdateAllRoots(tree);
}

void RuleEditorWindow::FillSingleRootTree(QTreeWidget* tree, const QString& rootName,
                                          const RuleIdRange& range) {
    Updating guard(updating_);
    tree->clear();
    auto* root = new QTreeWidgetItem({rootName});
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Both ends of the range are included; ids outside it belong to other tabs.
    for (auto it = rules_.lower_bound(range.first); it != rules_.end() && it->first <= range.last;
         ++it)
        AddRuleRow(tree, it->second, root);
    tree->addTopLevelItem(root);
    root->setFirstColumnSpanned(true);
    root->setExpanded(true);
    UpdateAllRoots(tree);
}

// Returns the highest id in rules_ above base and below base+5000, or base when there is none.
// Example: with base 1000 and ids 1002 and 7000, lower_bound(6000) finds 7000, stepping back gives
// 1002, and 1002 is above 1000, so it is returned.
quint32 RuleEditorWindow::NextRuleId(quint32 base) const {
    auto it = rules_.lower_bound(base + 5000);
    if (it == rules_.begin())
        return base;
    --it;
    return it->first > base ? it->first : base;
}

void RuleEditorWindow::SetModified(bool modified) {
    modified_ = modified;
    UpdateCommandStates();
}

void RuleEditorWindow::ChangeGrouping(RuleGrouping grouping) {
    if (grouping == grouping_)
        return;
    // The boxes of the tree about to be rebuilt hold the operator's unsaved choices.
    TakeActiveFlags(trees_[SystemPage]);
    grouping_ = grouping;
    cbGroup_->setCurrentIndex(int(grouping));
    FillSystemTree();
    // FillSystemTree dropped any selection held in the system tree; if that left nothing selected,
    // the actions are cleared.
    if (!selectedItem_)
        DisableActionTree();
    UpdateCommandStates();
}

// A row yields its own id, a root yields the ids of all its rows (none when it is empty), and null
// yields none.
QList<quint32> RuleEditorWindow::RuleIdsUnder(QTreeWidgetItem* item) const {
    QList<quint32> ids;
    if (!item)
        return ids;
    if (IsRow(item)) {
        ids.append(RowId(item));
        return ids;
    }
    for (int i = 0; i < item->childCount(); ++i)
        ids.append(RowId(item->child(i)));
    return ids;
}

// The actions are unchecked before the tree is disabled, so no stale state shows for the next
// selection.
void RuleEditorWindow::DisableActionTree() {
    Updating guard(updating_);
    QTreeWidgetItem* root = actionTree_->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        root->child(i)->setCheckState(0, Qt::Unchecked);
    actionTree_->setEnabled(false);
}

void RuleEditorWindow::ShowActionsFor(QTreeWidget* tree, QTreeWidgetItem* item) {
    selectedTree_ = tree;
    selectedItem_ = item;
    const QList<quint32> ids = RuleIdsUnder(item);
    // With no item, or with a root that has no rows, there is nothing to show, and an empty root
    // keeps no box.
    if (!item || ids.isEmpty()) {
        if (item) {
            Updating guard(updating_);
            HideBox(item);
        }
        DisableActionTree();
        UpdateCommandStates();
        return;
    }
    Updating guard(updating_);
    QTreeWidgetItem* root = actionTree_->topLevelItem(0);
    // Each action box counts how many of the selected rules carry its bit. For example, a root of
    // 4 rules where 2 have bit 0x1 shows that action partially checked.
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* action = root->child(i);
        const quint32 bit = action->data(0, Qt::UserRole).toUInt();
        int set = 0;
        for (quint32 id : ids) {
            auto it = rules_.find(id);
            set += it != rules_.end() && (it->second.action & bit);
        }
        action->setCheckState(0, StateOf(set, int(ids.size())));
    }
    actionTree_->setEnabled(true);
    // Only a single row opens a help page, which is named by its rule id.
    if (IsRow(item) && pane_)
        pane_->Navigate(HelpPage(QStringLiteral("html/warning/%1.html").arg(RowId(item))));
    UpdateCommandStates();
}

void RuleEditorWindow::OnActionItemChanged(QTreeWidgetItem* item, int column) {
    if (updating_ || column != 0 || !selectedItem_)
        return;
    const quint32 bit = item->data(0, Qt::UserRole).toUInt();
    if (bit == 0)
        return; // the firewall products carry no bit
    // A box clicked from the partial state counts as on, and it is shown fully checked because the
    // bit now goes on every selected rule.
    const bool on = item->checkState(0) != Qt::Unchecked;
    if (item->checkState(0) == Qt::PartiallyChecked) {
        Updating guard(updating_);
        item->setCheckState(0, Qt::Checked);
    }
    for (quint32 id : RuleIdsUnder(selectedItem_)) {
        auto it = rules_.find(id);
        if (it == rules_.end())
            continue;
        it->second.action = on ? (it->second.action | bit) : (it->second.action & ~bit);
    }
    SetModified(true);
}

void RuleEditorWindow::OnRuleItemChanged(QTreeWidget* /*tree*/, QTreeWidgetItem* item, int column) {
    if (updating_ || column != 0)
        return;
    QTreeWidgetItem* root = IsRow(item) ? item->parent() : item;
    // A root's box sets every row under it, but a partial state is left alone. In either case the
    // root is then recomputed from its rows.
    if (!IsRow(item)) {
        const Qt::CheckState state = item->checkState(0);
        if (state == Qt::PartiallyChecked)
            return;
        Updating guard(updating_);
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, state);
    }
    UpdateRootState(root);
    SetModified(true);
}

// Copies each row's box into its rule's active flag; only Checked counts as active. Rows whose id
// is no longer in rules_ are skipped.
void RuleEditorWindow::TakeActiveFlags(QTreeWidget* tree) {
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* root = tree->topLevelItem(r);
        for (int i = 0; i < root->childCount(); ++i) {
            auto it = rules_.find(RowId(root->child(i)));
            if (it != rules_.end())
                it->second.active = root->child(i)->checkState(0) == Qt::Checked;
        }
    }
}

// All four trees are read back first, because rows on every tab may hold unsaved boxes. On a
// RuleException the error is shown, the modified flag stays set and false is returned.
bool RuleEditorWindow::Save() {
    for (QTreeWidget* tree : trees_)
        TakeActiveFlags(tree);
    try {
        SaveTemplateFile(templatePath_, header_, rules_);
    } catch (const RuleException& e) {
        MessageBox::Current().Show(kCaption, e.Text(), MessageBox::Icon::Error, MessageBox::Ok);
        return false;
    }
    SetModified(false);
    return true;
}

void RuleEditorWindow::DeleteSelected() {
    const int page = CurrentPage();
    // Only the custom, URL and keyword tabs allow deletion.
    if (page == SystemPage)
        return;
    QTreeWidget* tree = trees_[page];
    QTreeWidgetItem* item = tree->selectedItems().value(0);
    if (!item)
        return;
    const QString text =
        QStringLiteral("确定删除事件：") + item->text(kMsgColumn) + QStringLiteral(" 吗？");
    if (MessageBox::Current().Show(QStringLiteral("信息"), text, MessageBox::Icon::Information,
                                   MessageBox::Yes | MessageBox::No) == MessageBox::Answer::No)
        return;
    if (!IsRow(item))
        return;
    QTreeWidgetItem* root = item->parent();
    const quint32 id = RowId(item);
    {
        // The selection is cleared and selectedItem_ dropped under the guard before deleting, so
        // no handler or pointer touches the freed item.
        Updating guard(updating_);
        tree->clearSelection();
        selectedItem_ = nullptr;
        delete item;
    }
    // The id was read before the item was deleted; the map entry goes now, and the root's box is
    // recomputed from the rows that remain.
    rules_.erase(id);
    UpdateRootState(root);
    DisableActionTree();
    SetModified(true);
}

void RuleEditorWindow::Search() {
    const QString text = cbSearch_->currentText().trimmed();
    if (text.isEmpty())
        return;
    // Only the system tree is searched, with its rows gathered root by root in display order.
    QTreeWidget* tree = trees_[SystemPage];
    QList<QTreeWidgetItem*> rows;
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* root = tree->topLevelItem(r);
        for (int i = 0; i < root->childCount(); ++i)
            rows.append(root->child(i));
    }
    const auto show = [tree](QTreeWidgetItem* row) {
        row->parent()->setExpanded(true);
        tree->setCurrentItem(row);
        row->setSelected(true);
        tree->scrollToItem(row);
    };

    // A number selects every row of that rule.
    bool isNumber = false;
    const quint32 wanted = text.toUInt(&isNumber);
    if (isNumber) {
        bool found = false;
        for (QTreeWidgetItem* row : rows)
            if (RowId(row) == wanted) {
                show(row);
                found = true;
            }
        if (found)
            return;
    }
    // Otherwise (or when no rule has that number) the next rule whose name holds the text,
    // after the current row and round again from the top, so that repeating the search walks
    // through every match.
    const qsizetype start = rows.indexOf(tree->currentItem());
    for (qsizetype k = 1; k <= rows.size(); ++k) {
        // With no current row, start is -1, so k = 1 gives index (-1 + 1 + n) % n = 0, the first
        // row. Adding n keeps the sum non-negative.
        QTreeWidgetItem* row = rows[(start + k + rows.size()) % rows.size()];
        if (row->text(kMsgColumn).contains(text, Qt::CaseInsensitive)) {
            tree->clearSelection();
            show(row);
            return;
        }
    }
    // The message follows the kind of text typed, so a number that matched neither an id nor a
    // name reports a missing id.
    MessageBox::Current().Show(kCaption,
                               isNumber ? QStringLiteral("没有发现对应的规则ID")
                                        : QStringLiteral("没有发现名称中含有“%1”的规则").arg(text),
                               MessageBox::Icon::Information, MessageBox::Ok);
}

void RuleEditorWindow::CollapseAll() {
    trees_[SystemPage]->collapseAll();
}

void RuleEditorWindow::ExpandAll() {
    trees_[SystemPage]->expandAll();
}

void RuleEditorWindow::OnPageChanged(int index) {
    if (updating_)
        return;
    // Leaving a tab with changes asks whether to save; answering no keeps the changes unsaved and
    // the flag set.
    if (modified_ && MessageBox::Current().Show(
                         kCaption, QStringLiteral("保存修改吗？"), MessageBox::Icon::Information,
                         MessageBox::Yes | MessageBox::No) == MessageBox::Answer::Yes)
        Save();
    {
        // Clearing the selections under the guard keeps the selection handler from showing actions
        // in the middle of the switch.
        Updating guard(updating_);
        for (QTreeWidget* tree : trees_)
            tree->clearSelection();
    }
    selectedItem_ = nullptr;
    selectedTree_ = nullptr;
    DisableActionTree();
    if (index >= 0 && index < 4 && pane_)
        pane_->Navigate(
            HelpPage(QStringLiteral("html/install/%1.html").arg(kPages[index].helpTopic)));
    UpdateCommandStates();
}

void RuleEditorWindow::UpdateCommandStates() {
    actSave_->setEnabled(modified_);
    const bool system = CurrentPage() == SystemPage;
    // Adding is enabled on the custom, URL and keyword tabs, while searching and grouping are
    // enabled on the system tab. Delete also needs a row, not a root, selected in the current
    // tab's tree.
    actAdd_->setEnabled(!system);
    actSearch_->setEnabled(system);
    cbSearch_->setEnabled(system);
    cbGroup_->setEnabled(system);
    const bool rowSelected = selectedTree_ == CurrentTree() && IsRow(selectedItem_);
    actDelete_->setEnabled(!system && rowSelected);
}

// The Exit action, Escape and closing the window all end here; with unsaved changes, the operator
// is asked whether to save first.
void RuleEditorWindow::reject() {
    if (modified_ && MessageBox::Current().Show(
                         kCaption, QStringLiteral("是否保存？"), MessageBox::Icon::Information,
                         MessageBox::Yes | MessageBox::No) == MessageBox::Answer::Yes)
        Save();
    QDialog::reject();
}

} // namespace lk
