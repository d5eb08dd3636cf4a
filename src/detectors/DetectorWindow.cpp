/*
 * Builds the detector window, a stack of pages holding the detector grid, the CPU and memory
 * charts, a system log list and eight traffic charts, and links them to the DetectorTable that
 * holds the logic. Reports from ConsoleHandlers go to the table, the log or the charts. Grid
 * selection, MDI deactivation and the context menu feed the table's selection, which drives the
 * main window's command states. A repeating timer runs the table's disk and upgrade check. Column
 * widths are fitted in a deferred pass after model changes; it only ever widens columns and stops
 * for good once the operator resizes one.
 */
#include "detectors/DetectorWindow.h"

#include "detectors/DetectorConsole.h"
#include "detectors/EventGuard.h"
#include "detectors/LoadBarDelegate.h"
#include "messaging/Addresses.h"
#include "messaging/MessageCatalog.h"
#include "platform/DebugLog.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"
#include "shell/ConsoleHandlers.h"
#include "shell/MainActions.h"

#include <QAction>
#include <QChartView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

namespace lk {

namespace {

// BuildPages dereferences chart for every page except the table and system log pages, so those
// other entries must carry a chart.
struct PageEntry {
    std::optional<DetectorCharts::Chart> chart; // none for the table and the system log
    const char* caption;
};

constexpr const char* kTrafficCaption = "网络流量";
// Indexed by page number. Pages 4 to 11 share one caption, so switching among the traffic charts
// leaves the window title unchanged.
constexpr PageEntry kPageEntries[DetectorWindow::kPages] = {
    {std::nullopt, "探测器信息"},
    {DetectorCharts::Cpu, "CPU信息"},
    {DetectorCharts::Memory, "内存信息"},
    {std::nullopt, "系统日志信息"},
    {DetectorCharts::PPS, kTrafficCaption},
    {DetectorCharts::Bytes, kTrafficCaption},
    {DetectorCharts::TCP, kTrafficCaption},
    {DetectorCharts::UDP, kTrafficCaption},
    {DetectorCharts::ICMP, kTrafficCaption},
    {DetectorCharts::ARP, kTrafficCaption},
    {DetectorCharts::IGMP, kTrafficCaption},
    {DetectorCharts::IPv6, kTrafficCaption},
};

// The popup menu, in order: the main window's actions, separators, and hidden entries (made
// here, with this caption, when the main window has no such action).
struct PopupItem {
    enum Kind { Action, Separator, HiddenSeparator, HiddenAction };
    Kind kind;
    const char* action = nullptr;
    const char* caption = nullptr;
};

// Action entries the main window lacks are left out of the menu. HiddenAction entries are always
// added, but hidden.
constexpr PopupItem kPopupItems[] = {
    {PopupItem::Action, "ActFlashAgentInfo"},
    {PopupItem::Separator},
    {PopupItem::Action, "ActStartAgent"},
    {PopupItem::Action, "ActStopAgent"},
    {PopupItem::Action, "ActRestartAgent"},
    {PopupItem::Separator},
    {PopupItem::Action, "ActAgcSet"},
    {PopupItem::Action, "ActRuleSet"},
    {PopupItem::Action, "ActComback"},
    {PopupItem::HiddenSeparator},
    {PopupItem::HiddenAction, "RuleLibraryUpgrade", "规则库升级..."},
    {PopupItem::Separator},
    {PopupItem::Action, "ActAsynAgentLog"},
    {PopupItem::HiddenSeparator},
    {PopupItem::Action, "ActRestartSrv"},
    {PopupItem::Action, "ActStopSrv"},
    {PopupItem::Separator},
    {PopupItem::Action, "ActDeleteAgent"},
    {PopupItem::Action, "ActAddAgent"},
    {PopupItem::Action, "ActAgentUpdate"},
    {PopupItem::Separator},
    {PopupItem::Action, "ActTCPSession"},
    {PopupItem::Separator},
    {PopupItem::Separator},
    {PopupItem::HiddenAction, "ActDirectRunCmd", "运行命令"},
};

// Used as the event source for entries added on top with an empty source.
const QString kConsoleSource = QStringLiteral("中央控制台");

} // namespace

// table_ receives *charts_ and model_, so charts_ must already exist when table_ is built.
DetectorWindow::DetectorWindow(DetectorConsole& console, QWidget* parent,
                               std::function<QDateTime()> now)
    : QWidget(parent), console_(console), charts_(std::make_unique<DetectorCharts>(now)),
      table_(model_, *charts_, console_) {
    setObjectName(QStringLiteral("DetectorWindow"));
    setWindowTitle(MessageCatalog::Message(7));
    // Pages are built before ShowPage, which needs pages_.
    BuildPages();

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("refreshTimer"));
    timer_->setInterval(kTimerMs);
    // Each tick runs inside EventGuard::Run, like the other event entry points in this window.
    connect(timer_, &QTimer::timeout, this,
            [this] { EventGuard::Run([this] { table_.CheckDiskAndUpgrade(); }); });
    timer_->start();

    ShowPage(TablePage);
    // ActRestartAgent is enabled once here, before any row is selected.
    if (const MainActions* actions = console_.Actions())
        if (QAction* a = (*actions)["ActRestartAgent"])
            a->setEnabled(true);
}

DetectorWindow::~DetectorWindow() = default;

void DetectorWindow::BuildPages() {
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));

    grid_ = new QTableView;
    grid_->setObjectName(QStringLiteral("detectorTable"));
    grid_->setModel(&model_);
    grid_->setItemDelegate(new LoadBarDelegate(grid_));
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    grid_->horizontalHeader()->setSectionsClickable(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The columns follow their contents until the operator sets a width by hand.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // The stretched last column follows the window, not the operator.
        if (!fittingColumns_ && column != model_.columnCount() - 1)
            operatorSizedColumns_ = true;
    });
    // Inserted or reset rows ask for a full fit. dataChanged goes through NoteChangedCells, which
    // measures only the changed cells.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleColumnFit(true); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ScheduleColumnFit(true); });
    connect(&model_, &QAbstractItemModel::dataChanged, this, &DetectorWindow::NoteChangedCells);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no sorting, view rows are model rows. FollowGridSelection and ShowPopup depend on this
    // when they pass a view row straight to the table.
    grid_->setSortingEnabled(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { EventGuard::Run([this] { FollowGridSelection(); }); });
    connect(grid_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& at) { EventGuard::Run([this, at] { ShowPopup(at); }); });
    // The view shows a selection only while the table has one.
    table_.selectionHidden = [this] { grid_->clearSelection(); };

    sysLog_ = new QTreeWidget;
    sysLog_->setObjectName(QStringLiteral("systemLogView"));
    sysLog_->setColumnCount(3);
    sysLog_->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("事件名称"), QStringLiteral("事件源")});
    sysLog_->header()->setFixedHeight(kRowHeight);
    sysLog_->setRootIsDecorated(false);
    sysLog_->setItemsExpandable(false);
    sysLog_->setSelectionMode(QAbstractItemView::SingleSelection);
    sysLog_->setUniformRowHeights(true);
    sysLog_->setColumnWidth(0, 150);
    sysLog_->setColumnWidth(1, 520);
    sysLog_->header()->setStretchLastSection(true);

    // Pages are added in kPageEntries order, so a page number is its stack index. ShowPage and
    // SetPageCaption depend on that.
    for (int page = 0; page < kPages; ++page) {
        const PageEntry& entry = kPageEntries[page];
        if (page == TablePage) {
            pages_->addWidget(grid_);
        } else if (page == SystemLogPage) {
            pages_->addWidget(sysLog_);
        } else {
            const DetectorCharts::Chart chart = *entry.chart;
            auto* view = new QChartView(charts_->ChartOf(chart));
            view->setObjectName(QString::fromLatin1(DetectorCharts::Name(chart)));
            view->setRenderHint(QPainter::Antialiasing, true);
            view->setBackgroundBrush(Qt::black);
            pages_->addWidget(view);
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

// Merges fit requests into one zero-delay call. A full request anywhere in the batch wins over
// cell fits, and nothing is scheduled once the operator has sized a column. For example, a row
// insert plus three data changes in one event-loop pass give a single FitColumns.
void DetectorWindow::ScheduleColumnFit(bool everyCell) {
    if (operatorSizedColumns_)
        return;
    fullFitPending_ = fullFitPending_ || everyCell;
    if (columnFitPending_)
        return;
    columnFitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        columnFitPending_ = false;
        if (fullFitPending_)
            FitColumns();
        else
            FitChangedCells();
    });
}

void DetectorWindow::NoteChangedCells(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (operatorSizedColumns_ || !topLeft.isValid() || !bottomRight.isValid())
        return;
    // A report changes a few cells of one row; measuring just those keeps a busy table cheap.
    if (bottomRight.row() - topLeft.row() >= kFullFitRows) {
        ScheduleColumnFit(true);
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        changedRows_.insert(row);
    // A last column below the first marks an empty range, which the fits reset to 0 and -1. The
    // first change sets the range and later ones widen it, so cells 6–8 and then 1–4 give 1–8.
    if (changedLastColumn_ < changedFirstColumn_) {
        changedFirstColumn_ = topLeft.column();
        changedLastColumn_ = bottomRight.column();
    } else {
        changedFirstColumn_ = std::min(changedFirstColumn_, topLeft.column());
        changedLastColumn_ = std::max(changedLastColumn_, bottomRight.column());
    }
    ScheduleColumnFit(false);
}

void DetectorWindow::FitChangedCells() {
    // The pending rows and range are taken and reset first, so the next batch starts clean even
    // when the operator has sized a column.
    const QSet<int> rows = std::exchange(changedRows_, {});
    const int first = std::exchange(changedFirstColumn_, 0);
    const int lastChanged = std::exchange(changedLastColumn_, -1);
    if (operatorSizedColumns_)
        return;
    // As a whole fit measures a cell: its size hint, and the grid line beside it.
    QHeaderView* header = grid_->horizontalHeader();
    const int gridLine = grid_->showGrid() ? 1 : 0;
    const int last = std::min(lastChanged, model_.columnCount() - 2); // the last one stretches
    // While this flag is set, the sectionResized handler does not count these resizes as the
    // operator's.
    fittingColumns_ = true;
    for (int column = std::max(first, 0); column <= last; ++column) {
        // Starts from the current width and only widens. A 60 px column with a cell hint of 48
        // plus a 1 px grid line stays 60; a hint of 72 makes it 73. Rows removed since the change
        // are skipped.
        int widest = header->sectionSize(column);
        for (int row : rows)
            if (row < model_.rowCount())
                widest = std::max(
                    widest, grid_->sizeHintForIndex(model_.index(row, column)).width() + gridLine);
        if (widest > header->sectionSize(column))
            header->resizeSection(column, widest);
    }
    fittingColumns_ = false;
}

void DetectorWindow::FitColumns() {
    // A full fit also discards pending cell fits, since it covers them.
    fullFitPending_ = false;
    changedRows_.clear();
    changedLastColumn_ = -1;
    if (operatorSizedColumns_)
        return;
    // Columns only widen: values that come and go (a load of 9% then 10%) must not make the
    // table twitch. The last column stretches over what is left.
    QHeaderView* header = grid_->horizontalHeader();
    fittingColumns_ = true;
    const int last = model_.columnCount() - 1;
    for (int column = 0; column < last; ++column) {
        const int before = header->sectionSize(column);
        grid_->resizeColumnToContents(column); // the larger of contents and header
        // For example, a 70 px column whose contents now need 64 px is set back to 70.
        if (header->sectionSize(column) < before)
            header->resizeSection(column, before);
    }
    fittingColumns_ = false;
}

void DetectorWindow::ShowPage(int page) {
    if (page < 0 || page >= kPages)
        return;
    pages_->setCurrentIndex(page);
    SetPageCaption();
}

int DetectorWindow::CurrentPage() const {
    return pages_->currentIndex();
}

void DetectorWindow::SetPageCaption() {
    const int page = CurrentPage();
    if (page < 0 || page >= kPages)
        return;
    const QString caption = QString::fromUtf8(kPageEntries[page].caption);
    // Comparing first avoids setting the same title again when moving between traffic pages.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// The argument is not read; the table reaches the main window's actions through the console.
void DetectorWindow::UpdateActionStates(const MainActions&) {
    table_.UpdateActionStates();
    SetPageCaption();
}

void DetectorWindow::AddSystemLogEntry(const SystemLogReport& report, const DetectorKey& key) {
    // report.time is in seconds. The dotted address is joined directly to the message text, with
    // no separator.
    const QDateTime when = WallClockFromSeconds(qint64(report.time));
    auto* item = new QTreeWidgetItem({FormatConsoleDateTime(when),
                                      DottedFromNet(key.ip) + FromGbk(report.message),
                                      FromGbk(report.source)});
    // New entries are appended at the bottom, while AddSystemLogOnTop inserts at the top.
    sysLog_->addTopLevelItem(item);
}

void DetectorWindow::AddSystemLogOnTop(const QString& when, const QString& text,
                                       const QString& source) {
    sysLog_->insertTopLevelItem(
        0, new QTreeWidgetItem({when, text, source.isEmpty() ? kConsoleSource : source}));
}

void DetectorWindow::ClearSystemLog() {
    sysLog_->clear();
}

void DetectorWindow::AddDetector(const SavedDetector& detector) {
    EventGuard::Run([&] {
        // Entries whose address does not parse, or whose object type the catalog does not name,
        // are dropped. Only the second case is logged.
        const std::optional<quint32> host = HostFromDotted(detector.address);
        if (!host)
            return;
        if (!DetectorTableModel::IsKnownObjectType(detector.objectType)) {
            DebugLog::Write(QStringLiteral("saved detector %1 skipped: unknown object type %2")
                                .arg(detector.address)
                                .arg(detector.objectType));
            return;
        }
        // The host-order address is converted to the network order the table keeps. A saved entry
        // whose key already has a row is refused by AddDetector.
        table_.AddDetector({HostToNet(*host), detector.objectType, detector.platform});
    });
}

// Gives one entry per row, in table order. A row without a platform yields the catalog's no-code
// value through Key().
QList<SavedDetector> DetectorWindow::Detectors() const {
    QList<SavedDetector> list;
    for (int row = 0; row < model_.RowCount(); ++row) {
        const DetectorKey key = table_.ReadRowKey(row);
        list.append({DottedFromNet(key.ip), key.objectType, key.platform});
    }
    return list;
}

void DetectorWindow::ConnectReports(ConsoleHandlers& reports) {
    connect(&reports, &ConsoleHandlers::statusReceived, this, &DetectorWindow::OnStatus);
    connect(&reports, &ConsoleHandlers::systemLogReceived, this, &DetectorWindow::OnSystemLog);
    connect(&reports, &ConsoleHandlers::stopNoticeReceived, this, &DetectorWindow::OnStopNotice);
    connect(&reports, &ConsoleHandlers::trafficReceived, this, &DetectorWindow::OnTraffic);
    connect(&reports, &ConsoleHandlers::infoReceived, this, &DetectorWindow::OnInfo);
    connect(&reports, &ConsoleHandlers::clockSyncDue, this, &DetectorWindow::SendClockSync);
}

void DetectorWindow::OnStatus(const StatusReport& report) {
    // Status, stop and log reports carry no platform, so 0 fills that field. Row lookups match
    // only address and object type.
    table_.ApplyStatusReport({report.address, report.objectType, 0}, report, true);
}

void DetectorWindow::OnSystemLog(const SystemLogReport& report) {
    AddSystemLogEntry(report, {report.address, report.objectType, 0});
}

void DetectorWindow::OnStopNotice(const StopNotice& notice) {
    table_.ApplyStopNotice({notice.address, notice.objectType, 0});
}

void DetectorWindow::OnTraffic(const TrafficReport& report) {
    charts_->AddTrafficSample(report);
}

void DetectorWindow::OnInfo(const InfoReport& report) {
    // The information report's platform goes into the key. A row this report creates gets its
    // platform again from SetInformation.
    table_.ApplyInfoReport({report.address, report.objectType, int(report.platform)}, report, true);
}

bool DetectorWindow::IsRunningUnderThisConsole(quint32 addressNet, int objectType) const {
    return table_.IsRunningUnderThisConsole({addressNet, objectType, 0});
}

void DetectorWindow::SendClockSync(quint32 addressNet, int objectType) {
    table_.SendClockSync({addressNet, objectType, 0});
}

void DetectorWindow::MarkAllDisconnected() {
    EventGuard::Run([this] { table_.MarkAllDisconnected(); });
}

void DetectorWindow::Deactivate() {
    // The highlight is cleared before the commands are turned off.
    table_.HideSelection();
    table_.DisableAllActions();
}

void DetectorWindow::FollowGridSelection() {
    // An empty selection releases the table's selection only while one is shown. HideSelection's
    // clearSelection fires this handler again, but then SelectedRow is already -1, so nothing
    // repeats.
    const QModelIndexList rows = grid_->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        table_.SelectRow(rows.first().row());
    else if (table_.SelectedRow() >= 0)
        Deactivate(); // the operator took the highlight away
}

bool DetectorWindow::event(QEvent* e) {
    // Inside the frame the window's activation is its MDI frame's.
    if (e->type() == QEvent::ParentChange) {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (frame && frame != watchedFrame_) {
            watchedFrame_ = frame;
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                        if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
                            EventGuard::Run([this] { Deactivate(); });
                    });
        }
    }
    return QWidget::event(e);
}

QMenu* DetectorWindow::PopupMenu() {
    // The menu is built on first use and then reused. It is not built while the main window has no
    // actions, and a later call tries again.
    if (popup_)
        return popup_;
    const MainActions* actions = console_.Actions();
    if (!actions)
        return nullptr;
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("contextMenu"));
    for (const PopupItem& item : kPopupItems) {
        const QString name = QString::fromLatin1(item.action);
        switch (item.kind) {
        case PopupItem::Separator:
        case PopupItem::HiddenSeparator:
            // Hidden separators are still added, invisible, so the menu keeps its full order.
            popup_->addSeparator()->setVisible(item.kind == PopupItem::Separator);
            break;
        case PopupItem::HiddenAction: {
            // A HiddenAction uses the main window's action when there is one, otherwise a new
            // action owned by the menu. Either way it is hidden, and hiding a shared QAction also
            // hides it wherever else the main window shows it.
            QAction* hidden = actions->Get(name);
            if (!hidden) {
                hidden = new QAction(QString::fromUtf8(item.caption), popup_);
                hidden->setObjectName(name);
            }
            popup_->addAction(hidden);
            hidden->setVisible(false);
            break;
        }
        case PopupItem::Action:
            if (QAction* a = actions->Get(name))
                popup_->addAction(a);
            break;
        }
    }
    if (QAction* a = actions->Get(QStringLiteral("ActFlashAgentInfo")))
        popup_->setDefaultAction(a);
    return popup_;
}

void DetectorWindow::ShowPopup(const QPoint& at) {
    const QModelIndex under = grid_->indexAt(at);
    if (under.isValid()) {
        grid_->selectRow(under.row()); // the selection follows, and the commands with it
        table_.SelectRow(under.row()); // also when the row was highlighted already
    } else {
        Deactivate(); // no row under the cursor: no row to act on
    }
    if (QMenu* menu = PopupMenu())
        menu->popup(grid_->viewport()->mapToGlobal(at));
}

} // namespace lk
