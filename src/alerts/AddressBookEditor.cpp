/*
 * A dialog that edits the address book as a tree and writes it back. The constructor builds the
 * actions, tree and status bar, then ShowBook turns the flat node list into items under one top
 * node. Edits change only the tree items; RebuildBookFromTree flattens the tree back into the
 * book, parents first, before saving or exporting. Every way of closing runs FinishClosing once,
 * which records the selected node as the pick and offers to save changes. The Seams callbacks
 * replace the node dialog and the file dialogs; the constructor fills in defaults.
 */
#include "alerts/AddressBookEditor.h"

#include "alerts/AddressNodeDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

namespace lk {

namespace {

// Column order of the tree; FillItem and NodeOf write and read the node fields by these indices.
enum Column { NameColumn = 0, RangeColumn = 1, LocationColumn = 2, IdColumn = 3 };

QString Caption() {
    return QStringLiteral("地址簿");
}

bool AskYes(const QString& text) {
    return MessageBox::Current().Show(Caption(), text, MessageBox::Icon::Warning,
                                      MessageBox::Yes | MessageBox::No) == MessageBox::Answer::Yes;
}

void Inform(const QString& text) {
    MessageBox::Current().Show(Caption(), text, MessageBox::Icon::Information, MessageBox::Ok);
}

// Every item of the tree, parents before their children.
QList<QTreeWidgetItem*> AllItems(const QTreeWidget* tree) {
    // An explicit stack in place of recursion; children are pushed last first so they pop in
    // visible order, giving a pre-order walk.
    QList<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        items.append(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return items;
}

bool DefaultInput(QWidget* parent, AddressNode& node, const QStringList& treeNames,
                  const std::optional<QString>& selectedName) {
    // Runs the node dialog modally; `node` changes only when the dialog is accepted.
    AddressNodeDialog dialog(node, treeNames, selectedName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    node = dialog.Node();
    return true;
}

QString DefaultExportFile(QWidget* parent) {
    // A save dialog with a default file name that adds the xml suffix when missing; empty when
    // cancelled.
    QFileDialog dialog(parent, QString(), QStringLiteral("OPXInfo.xml"),
                       QStringLiteral("OPX Infomation File (*.xml)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DefaultImportFile(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("OPX Information File (*.xml)"));
}

} // namespace

AddressBookEditor::AddressBookEditor(AddressBook& book, Seams seams, QWidget* parent)
    : QDialog(parent), book_(book), seams_(std::move(seams)) {
    // Missing seams are filled with the dialog defaults, so later code calls them without checks.
    if (!seams_.inputNode)
        seams_.inputNode = &DefaultInput;
    if (!seams_.chooseExportFile)
        seams_.chooseExportFile = &DefaultExportFile;
    if (!seams_.chooseImportFile)
        seams_.chooseImportFile = &DefaultImportFile;

    setObjectName(QStringLiteral("AddressBookEditor"));
    setWindowTitle(Caption());
    setSizeGripEnabled(true);
    resize(560, 400);

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setOrientation(Qt::Vertical);
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle* s = style();
    // Creates each action through AddAction, gives it a standard icon, and puts it on the tool bar
    // when asked; export and import stay off the tool bar and the context menu.
    auto add = [&](const char* name, const char* caption, const char* hint,
                   const QKeySequence& keys, void (AddressBookEditor::*slot)(),
                   QStyle::StandardPixmap icon, bool onToolBar) {
        QAction* action = AddAction(name, caption, hint, keys, slot);
        action->setIcon(s->standardIcon(icon));
        if (onToolBar)
            tools->addAction(action);
        return action;
    };
    add("ActInsert", "插入新节点", "插入新节点", QKeySequence(Qt::Key_Insert),
        &AddressBookEditor::ActInsertExecute, QStyle::SP_FileIcon, true);
    add("ActInsertChild", "插入新子节点", "插入当前节点的子节点", {},
        &AddressBookEditor::ActInsertChildExecute, QStyle::SP_FileDialogNewFolder, true);
    add("ActEdit", "编辑当前节点", "编辑当前节点", QKeySequence(QStringLiteral("Ctrl+E")),
        &AddressBookEditor::ActEditExecute, QStyle::SP_FileDialogDetailedView, true);
    add("ActDelete", "删除当前节点", "删除当前节点（包括所有子节点）", QKeySequence(Qt::Key_Delete),
        &AddressBookEditor::ActDeleteExecute, QStyle::SP_TrashIcon, true);
    add("ActSave", "存盘", "保存当前信息", QKeySequence(QStringLiteral("Ctrl+S")),
        &AddressBookEditor::ActSaveExecute, QStyle::SP_DialogSaveButton, true);
    add("ActExport", "导出为OPX平台格式", "导出为OPX平台格式", {},
        &AddressBookEditor::ActExportExecute, QStyle::SP_ArrowUp, false);
    add("ActImport", "从OPX格式文件导入", "导入OPX或其他平台生成的文件", {},
        &AddressBookEditor::ActImportExecute, QStyle::SP_ArrowDown, false);
    tools->addSeparator();
    // The exit action has no slot of its own; it is connected to close(), whose closeEvent runs
    // FinishClosing.
    add("ActSelect", "退出", "退出地址簿", {}, nullptr, QStyle::SP_DialogCloseButton, true);
    connect(actions_.value(QStringLiteral("ActSelect")), &QAction::triggered, this,
            &QWidget::close);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("addressTree"));
    tree_->setColumnCount(4);
    tree_->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("地址范围"),
                            QStringLiteral("位置"), QStringLiteral("编号")});
    tree_->header()->resizeSection(NameColumn, 160);
    tree_->header()->resizeSection(RangeColumn, 200);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu holds the same action objects, so their enabled state follows
    // UpdateActions.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    for (const char* name : {"ActInsert", "ActInsertChild", "ActEdit", "ActDelete", "ActSave"})
        menu->addAction(actions_.value(QString::fromLatin1(name)));
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(tree_->viewport()->mapToGlobal(at)); });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &AddressBookEditor::UpdateActions);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    hintPanel_ = new QLabel(bar);
    hintPanel_->setObjectName(QStringLiteral("hintPanel"));
    bar->addWidget(hintPanel_, 1);
    auto* second = new QLabel(bar);
    second->setObjectName(QStringLiteral("countPanel"));
    bar->addWidget(second);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tools);
    row->addWidget(tree_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row, 1);
    layout->addWidget(bar);

    ShowBook();
}

QAction* AddressBookEditor::AddAction(const char* name, const char* caption, const char* hint,
                                      const QKeySequence& keys, void (AddressBookEditor::*slot)()) {
    // A shortcut works while focus is anywhere in the dialog. Each action is kept in actions_
    // under its object name, where the constructor and UpdateActions look it up.
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(QString::fromUtf8(hint));
    action->setToolTip(QString::fromUtf8(hint));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    addAction(action);
    actions_.insert(action->objectName(), action);
    return action;
}

bool AddressBookEditor::event(QEvent* event) {
    // Status tips of hovered actions go to the hint panel instead of being passed on.
    if (event->type() == QEvent::StatusTip) {
        hintPanel_->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void AddressBookEditor::FillItem(QTreeWidgetItem* item, const AddressNode& node) {
    // Only the first range is shown; a node without ranges shows the text of a default
    // AddressRange.
    const AddressRange range = node.ranges.isEmpty() ? AddressRange{} : node.ranges.first();
    item->setText(NameColumn, node.name);
    item->setText(RangeColumn, RangeText(range));
    item->setText(LocationColumn, node.location);
    item->setText(IdColumn, QString::number(node.id));
    item->setIcon(NameColumn, style()->standardIcon(QStyle::SP_DirIcon));
}

// The parent id comes from the parent item's id column, 0 for a top item; a range text that does
// not parse yields no range, and flag stays 0.
AddressNode AddressBookEditor::NodeOf(const QTreeWidgetItem* item) {
    AddressNode node;
    node.name = item->text(NameColumn);
    if (const std::optional<AddressRange> range = RangeFromText(item->text(RangeColumn)))
        node.ranges.append(*range);
    node.location = item->text(LocationColumn);
    node.id = item->text(IdColumn).toUInt();
    node.upperid = item->parent() ? item->parent()->text(IdColumn).toUInt() : 0;
    return node;
}

void AddressBookEditor::ShowBook() {
    tree_->clear();
    const QList<AddressNode>& nodes = book_.Nodes();
    // Only one top node is shown: the last in list order with upperid 0. Nodes not reachable from
    // it are left out, and `shown` keeps a node from being added twice when ids repeat.
    qsizetype top = -1;
    for (qsizetype i = nodes.size() - 1; i >= 0 && top < 0; --i)
        if (nodes[i].upperid == 0)
            top = i;
    if (top >= 0) {
        std::vector<bool> shown(size_t(nodes.size()), false);
        auto* root = new QTreeWidgetItem(tree_);
        FillItem(root, nodes[top]);
        shown[size_t(top)] = true;
        // Depth first as the nodes are found: each added node gets its own children before
        // the scan of its parent's list goes on. The stack keeps the scan positions.
        struct Level {
            QTreeWidgetItem* item;
            quint32 id;
            qsizetype next;
        };
        // E.g. nodes A(1,up 0), B(2,up 1), C(3,up 2), D(4,up 1): A's scan finds B and descends,
        // B's finds C, C finds none and pops, B finds none and pops, A resumes at index 2 and
        // finds D, giving A{B{C},D}.
        std::vector<Level> stack{{root, nodes[top].id, 0}};
        while (!stack.empty()) {
            Level& level = stack.back();
            bool descended = false;
            while (level.next < nodes.size()) {
                // `next` is advanced before descending, so after the child level pops the parent's
                // scan resumes past that child.
                const qsizetype i = level.next++;
                if (shown[size_t(i)] || nodes[i].upperid != level.id)
                    continue;
                shown[size_t(i)] = true;
                auto* item = new QTreeWidgetItem(level.item);
                FillItem(item, nodes[i]);
                stack.push_back({item, nodes[i].id, 0});
                descended = true;
                break;
            }
            if (!descended)
                stack.pop_back();
        }
        root->setExpanded(true);
    }
    // A freshly shown book counts as unmodified.
    SetModified(false);
}

QTreeWidgetItem* AddressBookEditor::Selected() const {
    const QList<QTreeWidgetItem*> items = tree_->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QStringList AddressBookEditor::TreeNames() const {
    QStringList names;
    for (const QTreeWidgetItem* item : AllItems(tree_))
        names.append(item->text(NameColumn));
    return names;
}

quint32 AddressBookEditor::NextId() {
    quint32 largest = 0;
    for (const QTreeWidgetItem* item : AllItems(tree_))
        largest = std::max(largest, item->text(IdColumn).toUInt());
    // One more than the larger of the tree's largest id and the last id given, so an id is not
    // reused after its item is deleted; e.g. tree ids 1, 2, 5 with 7 given last yield 8.
    lastGivenId_ = std::max(largest, lastGivenId_) + 1;
    return lastGivenId_;
}

bool AddressBookEditor::AskInput(AddressNode& node) {
    const QTreeWidgetItem* selected = Selected();
    const std::optional<QString> selectedName =
        selected ? std::optional<QString>(selected->text(NameColumn)) : std::nullopt;
    // The input seam gets the names of all items and the selected item's name, if any.
    return seams_.inputNode(this, node, TreeNames(), selectedName);
}

void AddressBookEditor::InsertNode(bool child) {
    QTreeWidgetItem* selected = Selected();
    // A child needs a selected item. A sibling is allowed in an empty tree or beside a selected
    // non-top item, so nothing can be inserted beside the top item; UpdateActions enables the
    // actions by the same rule.
    if (child ? !selected : (tree_->topLevelItemCount() > 0 && (!selected || !selected->parent())))
        return;
    AddressNode node;
    if (!AskInput(node))
        return;
    node.id = NextId();
    QTreeWidgetItem* item = nullptr;
    // A child goes first under the selected item; a sibling is appended to the selected item's
    // parent, and in an empty tree the item becomes the top item.
    if (child) {
        item = new QTreeWidgetItem;
        selected->insertChild(0, item);
        selected->setExpanded(true);
    } else if (!selected) {
        item = new QTreeWidgetItem(tree_);
    } else {
        item = new QTreeWidgetItem(selected->parent());
    }
    FillItem(item, node);
    SetModified(true);
}

void AddressBookEditor::ActEditExecute() {
    QTreeWidgetItem* selected = Selected();
    if (!selected)
        return;
    // An edit keeps the item's id and place; only name, range and location are written back.
    AddressNode node = NodeOf(selected);
    if (!AskInput(node))
        return;
    const AddressRange range = node.ranges.isEmpty() ? AddressRange{} : node.ranges.first();
    selected->setText(NameColumn, node.name);
    selected->setText(RangeColumn, RangeText(range));
    selected->setText(LocationColumn, node.location);
    SetModified(true);
}

void AddressBookEditor::ActDeleteExecute() {
    QTreeWidgetItem* selected = Selected();
    if (!selected)
        return;
    if (AskYes(QStringLiteral("确定删除该节点及其所有子节点吗?")))
        delete selected;
    SetModified(true);
}

void AddressBookEditor::RebuildBookFromTree() {
    // Pre-order flattening puts each parent before its children in the book.
    book_.Clear();
    for (const QTreeWidgetItem* item : AllItems(tree_))
        book_.Append(NodeOf(item));
}

void AddressBookEditor::ActSaveExecute() {
    RebuildBookFromTree();
    book_.Save();
    // The tree is marked unmodified after the write.
    SetModified(false);
}

void AddressBookEditor::ActExportExecute() {
    const QString path = seams_.chooseExportFile(this);
    if (path.isEmpty())
        return;
    RebuildBookFromTree();
    book_.SaveFile(path);
    SetModified(false);
}

void AddressBookEditor::ActImportExecute() {
    if (tree_->topLevelItemCount() > 0 &&
        !AskYes(QStringLiteral("现有的对象内容将被清空，确定进行吗？")))
        return;
    const QString path = seams_.chooseImportFile(this);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        Inform(QStringLiteral("文件不存在"));
        return;
    }
    // The book is cleared before loading, so a file with no nodes leaves the book empty while the
    // tree still shows its old items.
    book_.Clear();
    book_.LoadFile(path);
    if (book_.IsEmpty()) {
        Inform(QStringLiteral("文件内没有发现OPX信息"));
        return;
    }
    ShowBook();
    SetModified(true);
}

void AddressBookEditor::SetModified(bool modified) {
    modified_ = modified;
    UpdateActions();
}

void AddressBookEditor::UpdateActions() {
    const QTreeWidgetItem* selected = Selected();
    const bool empty = tree_->topLevelItemCount() == 0;
    // Insert is enabled only in an empty tree or with a non-top item selected; save only while
    // there are unsaved changes.
    actions_.value(QStringLiteral("ActInsert"))
        ->setEnabled(empty || (selected && selected->parent()));
    for (const char* name : {"ActInsertChild", "ActEdit", "ActDelete"})
        actions_.value(QString::fromLatin1(name))->setEnabled(selected != nullptr);
    actions_.value(QStringLiteral("ActSave"))->setEnabled(modified_);
}

void AddressBookEditor::FinishClosing() {
    // finished_ makes done() and closeEvent ask only once between them. The pick is looked up in
    // the book by the selected item's id before any save, so a node added since the last load or
    // save is not found and the pick stays a default node.
    if (finished_)
        return;
    finished_ = true;
    picked_ = AddressNode();
    if (const QTreeWidgetItem* selected = Selected())
        book_.FindById(selected->text(IdColumn).toUInt(), picked_);
    if (modified_ && AskYes(QStringLiteral("是否将修改存盘？")))
        ActSaveExecute();
}

void AddressBookEditor::closeEvent(QCloseEvent* event) {
    FinishClosing();
    QDialog::closeEvent(event);
}

void AddressBookEditor::done(int result) {
    FinishClosing();
    QDialog::done(result);
}

AddressNode EditAddressBook(AddressBook& book, QWidget* parent) {
    AddressBookEditor editor(book, {}, parent);
    // Centres the editor on the primary screen, runs it modally and returns the node picked when
    // it closed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        editor.move(screen->availableGeometry().center() - editor.rect().center());
    editor.exec();
    return editor.Picked();
}

} // namespace lk
