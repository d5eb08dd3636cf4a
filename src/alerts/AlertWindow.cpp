/*
 * Shows the console's live alerts as a tree over the AlertBoard's model and turns tree, key and
 * menu input into board, filter and detail actions. The constructor fills in a missing name cache
 * and address book, wires the model's signals to selection dropping, expansion, column sizing and
 * paint throttling, and gives the board hooks that call back into this window; the destructor
 * empties those hooks. The context menu, the frame commands and the status panels stay inert until
 * AttachFrame supplies the actions and the status callback. Alerts reach the board through
 * ConnectReports, and the board's row inserts then drive painting and expansion here.
 */
#include "alerts/AlertWindow.h"

#include "alerts/AddressBookEditor.h"
#include "alerts/AlertColumnSizer.h"
#include "alerts/EventFilter.h"
#include "alerts/EventFilterActions.h"
#include "alerts/EventFilterDialog.h"
#include "messaging/Addresses.h"
#include "platform/WindowMessage.h"
#include "shell/ConsoleHandlers.h"
#include "shell/MainActions.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace lk {

namespace {
// Period of the clock timer that moves the board's reference time on: one minute.
constexpr int kReferenceRefreshMs = 60000;
// While alerts stream in, the tree is painted at most this often.
constexpr int kPaintIntervalMs = 100;
constexpr int kHeaderHeight = 19;
// Panel indexes handed to the frame's status callback: the filter count goes to panel 3, and the
// alert counters go to panel 1, which ShowStatus coalesces.
constexpr int kFilterCountPanel = 3;
constexpr int kAlertCountPanel = 1;

// The six ignore actions in the order of their kinds.
constexpr const char* kIgnoreActions[] = {
    "ActEventFilter", "ActFilteEventWithSrc", "ActFilteEventWithDst",
    "ActFilteAllSrc", "ActFilteAllDst",       "ActFilteSrcWithDst",
};

// The seams with an own empty name cache and address book where none was given.
AlertWindowSeams WithLists(AlertWindowSeams seams) {
    if (!seams.names)
        seams.names = std::make_shared<NameCache>();
    if (!seams.book)
        seams.book = std::make_shared<AddressBook>();
    return seams;
}

} // namespace

// seams_ is declared before board_ and ipDisplay_, so WithLists has already run when they are
// built, and both get the same non-null name cache and address book.
AlertWindow::AlertWindow(AlertWindowSeams seams, QWidget* parent)
    : QWidget(parent), seams_(WithLists(std::move(seams))), board_(seams_.filters, this),
      ipDisplay_(seams_.names, seams_.book, seams_.lookup, this) {
    setObjectName(QStringLiteral("AlertWindow"));
    setWindowTitle(QStringLiteral("日志信息"));

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("alertTree"));
    // A row that is cut while selected takes the selection with it: the selection never moves
    // on to another alert by itself (an ignore action must hit the row the operator chose).
    // Connected before the view so that the view sees no current row to move.
    connect(&board_.Model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &AlertWindow::DropSelectionIn);
    tree_->setModel(&board_.Model());
    tree_->setAutoScroll(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setUniformRowHeights(true);
    // The doubleClicked handler below toggles groups itself; if the view also expanded on double
    // click, the two toggles would cancel out.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setMouseTracking(false);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = tree_->header();
    header->setFixedHeight(kHeaderHeight);
    header->setSectionsClickable(true);
    // The sizer holds the tree and the model, so the destructor resets it before anything else
    // goes.
    columnSizer_ = std::make_unique<AlertColumnSizer>(tree_, board_.Model());
    // Return, Enter and Space are caught in eventFilter before the tree sees them.
    tree_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

    AlertTreeModel& model = board_.Model();
    connect(&model, &QAbstractItemModel::modelReset, this, &AlertWindow::OnModelReset);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &AlertWindow::OnRowsInserted);
    paintTimer_ = new QTimer(this);
    paintTimer_->setSingleShot(true);
    paintTimer_->setInterval(kPaintIntervalMs);
    // Turning updates back on repaints every change held back since HoldPainting turned them off.
    connect(paintTimer_, &QTimer::timeout, this, [this] { tree_->setUpdatesEnabled(true); });
    // Removals are throttled like inserts; OnRowsInserted calls HoldPainting for the other
    // direction.
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &AlertWindow::HoldPainting);
    connect(header, &QHeaderView::sectionClicked, this, &AlertWindow::OnHeaderClicked);
    // A group row toggles its column-0 expansion, whichever cell was hit; an alert row opens its
    // details.
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const AlertNode* node = board_.Model().NodeOf(index);
        if (node && node->group)
            tree_->setExpanded(index.siblingAtColumn(0),
                               !tree_->isExpanded(index.siblingAtColumn(0)));
        else
            OpenDetails();
    });
    // Until AttachFrame has built the menu, a right click shows nothing.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (contextMenu_)
            contextMenu_->popup(tree_->viewport()->mapToGlobal(at));
    });

    board_.SetSink(seams_.sink);
    // Each hook captures this; the destructor replaces them with empty ones so the board can no
    // longer call into a window being torn down.
    AlertBoard::Hooks& hooks = board_.GetHooks();
    hooks.captionChanged = [this](const QString& caption) { setWindowTitle(caption); };
    hooks.statusText = [this](const QString& text) { ShowStatus(kAlertCountPanel, text); };
    hooks.beep = [] { QApplication::beep(); };
    hooks.addressName = [this](quint32 net, AddressSide side) {
        return ipDisplay_.NameOf(net, side);
    };
    hooks.inAddressBook = [this](quint32 host) { return ipDisplay_.InAddressBook(host); };

    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("clockTimer"));
    clockTimer_->setInterval(kReferenceRefreshMs);
    connect(clockTimer_, &QTimer::timeout, this,
            [this] { board_.SetReferenceNow(QDateTime::currentDateTime()); });
    // The first tick comes one interval after construction; starting the timer does not refresh
    // the reference time at once.
    clockTimer_->start();
}

// board_ and its model are members and are destroyed before QWidget's destructor deletes the child
// tree, so the tree is detached from the model first; the sizer and the board hooks go before
// that.
AlertWindow::~AlertWindow() {
    columnSizer_.reset();
    board_.GetHooks() = {};
    tree_->setModel(nullptr);
}

void AlertWindow::SetGrouping(int grouping) {
    // When AlertGroupingOf yields nothing for the number, the current grouping stays.
    if (const std::optional<AlertGrouping> g = AlertGroupingOf(grouping))
        board_.SetGrouping(*g);
}

int AlertWindow::Grouping() const {
    // A board with no grouping set reports Severity.
    return int(board_.Grouping().value_or(AlertGrouping::Severity));
}

void AlertWindow::SetLimits(int groupCount, int alertCount) {
    board_.SetLimits(groupCount, alertCount);
}

const AlertNode* AlertWindow::SelectedNode() const {
    // Selection is single-row, so at most one row is returned; an empty list means nothing is
    // selected.
    const QModelIndexList rows = tree_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : board_.Model().NodeOf(rows.first());
}

const AlertRow* AlertWindow::SelectedRow() const {
    const AlertNode* node = SelectedNode();
    // A group node is not a row, so selecting one gives nullptr here, and HasDetailRow is then
    // false.
    return node && node->IsRow() ? &node->row : nullptr;
}

bool AlertWindow::HasDetailRow() const {
    return SelectedRow() != nullptr;
}

void AlertWindow::SetAddressDisplay(int mode) {
    // A mode outside IpOnly..AddressBook leaves the display mode unchanged.
    if (mode < int(IpDisplayMode::IpOnly) || mode > int(IpDisplayMode::AddressBook))
        return;
    ipDisplay_.SetMode(IpDisplayMode(mode));
}

void AlertWindow::EditAddressBook() {
    lk::EditAddressBook(*seams_.book, this);
}

bool AlertWindow::event(QEvent* event) {
    // A window message whose number IpDisplay maps to a side is a lookup reply; it is consumed
    // here, and every other event goes on to QWidget.
    if (const WindowMessage* message = WindowMessage::From(event)) {
        if (const std::optional<AddressSide> side = IpDisplay::SideOf(message->Number())) {
            ipDisplay_.ResolveReply(*side, message->Second(), message->Payload());
            return true;
        }
    }
    return QWidget::event(event);
}

void AlertWindow::ExpandAll() {
    tree_->expandAll();
}

void AlertWindow::CollapseAll() {
    tree_->collapseAll();
}

// Without the frame's callback, set by AttachFrame, status text is dropped.
void AlertWindow::ShowStatus(int panel, const QString& text) {
    if (!showStatus_)
        return;
    if (panel != kAlertCountPanel) {
        showStatus_(panel, text);
        return;
    }
    // The counters change with every alert; the panel shows the latest once per event turn.
    pendingStatus_ = text;
    // If three alerts arrive in one event turn, the first queues the call, the next two only
    // replace pendingStatus_, and panel 1 receives the third text once.
    if (statusQueued_)
        return;
    statusQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        statusQueued_ = false;
        if (showStatus_)
            showStatus_(kAlertCountPanel, pendingStatus_);
    });
}

void AlertWindow::AttachFrame(const MainActions& actions,
                              std::function<void(int, const QString&)> showStatus) {
    // Stored first, so the ShowFilterCount at the end already reaches the frame.
    showStatus_ = std::move(showStatus);
    // The long hints of the address display commands.
    static const std::pair<const char*, const char*> hints[] = {
        {"ActUseIP", "只使用IP显示"},
        {"ActGetMacName", "解析IP到机器名或域名的对应关系"},
        {"ActOPXBook", "使用OPX平台地址簿替换掉相应IP显示"},
        {"ActClearIP2MAC", "清空当前缓冲的IP和机器名(域名)的对应关系列表"},
    };
    // Hints for actions the frame does not have are skipped.
    for (const auto& [name, hint] : hints)
        if (QAction* a = actions[name])
            a->setStatusTip(QString::fromUtf8(hint));
    BuildContextMenu(actions);
    ConnectCommands(actions);
    ShowFilterCount();
}

void AlertWindow::BuildContextMenu(const MainActions& actions) {
    // Calling AttachFrame again replaces the old menu rather than adding a second one.
    delete contextMenu_;
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("contextMenu"));
    // An action name the frame lacks leaves no entry, so the menu may have fewer items than
    // listed.
    auto add = [&actions](QMenu* menu, const char* name) {
        if (QAction* a = actions[name])
            menu->addAction(a);
    };
    add(contextMenu_, "actDetailMsg");
    contextMenu_->addSeparator();
    QMenu* filters = contextMenu_->addMenu(QStringLiteral("事件过滤"));
    filters->menuAction()->setStatusTip(QStringLiteral("该事件被忽略后控制台将不再显示"));
    for (const char* name : kIgnoreActions)
        add(filters, name);
    add(contextMenu_, "ActEditEventFilter");
    contextMenu_->addSeparator();
    add(contextMenu_, "actLockFrm");
    add(contextMenu_, "ActExpandAll");
    add(contextMenu_, "ActCollapseAll");
    contextMenu_->addSeparator();
    QMenu* display = contextMenu_->addMenu(QStringLiteral("转换IP"));
    display->menuAction()->setStatusTip(QStringLiteral("将源和目的IP地址转换为其它形式"));
    add(display, "ActUseIP");
    add(display, "ActGetMacName");
    add(display, "ActOPXBook");
    display->addSeparator();
    add(display, "ActClearIP2MAC");
    contextMenu_->addSeparator();
    add(contextMenu_, "ActClearAllLog");
}

void AlertWindow::ConnectCommands(const MainActions& actions) {
    const auto on = [this, &actions](const char* name, auto slot) {
        actions.OnApproved(name, this, slot);
    };
    // The array index becomes the IgnoreKind, so "ActFilteAllSrc" at index 3 runs
    // IgnoreSelected(IgnoreKind(3)); the array order must match the enum.
    for (int kind = 0; kind < int(std::size(kIgnoreActions)); ++kind)
        on(kIgnoreActions[kind], [this, kind] { IgnoreSelected(IgnoreKind(kind)); });
    on("ActEditEventFilter", [this] { EditEventFilters(); });
    on("actDetailMsg", [this] { OpenDetails(); });
    on("ActClearIP2MAC", [this] { ClearNameCache(*seams_.names); });
}

void AlertWindow::ConnectReports(ConsoleHandlers& reports) {
    connect(&reports, &ConsoleHandlers::alertReceived, this, &AlertWindow::OnAlert);
    connect(&reports, &ConsoleHandlers::intranetAlertReceived, this, &AlertWindow::OnIntranetAlert);
}

void AlertWindow::IgnoreSelected(IgnoreKind kind) {
    SelectedAlert selected;
    selected.row = SelectedRow();
    // stored is set only while the board still holds the record for that sequence number;
    // otherwise it stays at its default.
    if (selected.row && board_.HasStored(selected.row->SequenceNumber))
        selected.stored = &board_.FindStored(selected.row->SequenceNumber);
    lk::IgnoreSelected(kind, selected, *seams_.filters);
    ShowFilterCount();
}

void AlertWindow::EditEventFilters() {
    EventFilterDialog dialog(*seams_.filters, this);
    // The dialog runs modally on the shared filter list, and the count is shown again afterwards.
    dialog.exec();
    ShowFilterCount();
}

void AlertWindow::ShowFilterCount() {
    ShowStatus(kFilterCountPanel, FilterCountText(seams_.filters->Count()));
}

void AlertWindow::OpenDetails() {
    // Nothing opens without an openDetails seam or with a group or no row selected.
    if (seams_.openDetails && HasDetailRow())
        seams_.openDetails(*this);
}

bool AlertWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // These keys are consumed even when nothing opens, so the tree never acts on them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            OpenDetails();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AlertWindow::OnModelReset() {
    // After a reset every group starts open, and the sizer re-measures its columns.
    tree_->expandAll();
    columnSizer_->ColumnsChanged();
}

void AlertWindow::DropSelectionIn(const QModelIndex& parent, int first, int last) {
    QItemSelectionModel* selection = tree_->selectionModel();
    if (!selection)
        return;
    // Walks from the current index up through its ancestors: if the current alert is child 2 of a
    // group at top-level row 5 and rows 4..6 are removed under the root, the group ancestor lies
    // in that range and the selection is cleared.
    for (QModelIndex i = selection->currentIndex(); i.isValid(); i = i.parent()) {
        if (i.parent() == parent && i.row() >= first && i.row() <= last) {
            selection->clear();
            return;
        }
    }
}

// With a 100 ms interval and changes at 0, 30 and 60 ms, the first starts the timer and paints at
// once; the later two turn updates off; at 100 ms the timer turns them back on and repaints once;
// the next change starts a new interval.
void AlertWindow::HoldPainting() {
    // The first change paints at once; changes that follow within the interval are painted
    // together when it ends, so a stream of alerts costs a few paints a second.
    if (paintTimer_->isActive())
        tree_->setUpdatesEnabled(false);
    else
        paintTimer_->start();
}

// One insert signal may cover many rows; painting is throttled once for the batch, then each new
// node is expanded if it is a group and passed to the sizer.
void AlertWindow::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    HoldPainting();
    const AlertTreeModel& model = board_.Model();
    for (int r = first; r <= last; ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        const AlertNode* node = model.NodeOf(index);
        if (!node)
            continue;
        // New group nodes open at once.
        if (node->group)
            tree_->expand(index);
        columnSizer_->NodeAdded(*node, index);
    }
}

void AlertWindow::OnHeaderClicked(int section) {
    AlertTreeModel& model = board_.Model();
    if (!model.Sortable())
        return;
    // The order flips on every click whatever the section, so clicking a different column also
    // reverses the direction.
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    model.sort(section, sortOrder_);
}

} // namespace lk
