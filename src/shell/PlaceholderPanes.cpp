/*
 * Builds the two simple child windows of the main window. The detector pane stacks twelve pages in
 * a QStackedWidget: page 0 is the detector table, page 3 is the system log list, and the others
 * are dash labels. It keeps a deduplicated list of detectors, filled by AddDetector and, once
 * ConnectReports has run, by info reports, and it enables the detector commands from the table's
 * selection. The alert pane puts one row per alert at the top of a tree and drops alerts while
 * frozen; its grouping, limits and address mode are only stored and read back.
 */
#include "shell/PlaceholderPanes.h"

#include "messaging/Addresses.h"
#include "shell/ConsoleHandlers.h"
#include "shell/MainActions.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lk {

namespace {
// Pages are numbered 0 to 11; ShowPage ignores any number outside this range.
constexpr int kDetectorPages = 12;
constexpr int kTablePage = 0;
constexpr int kSystemLogPage = 3;
} // namespace

// pages_ is parented to this widget; grid_ and sysLog_ start without a parent and are taken over
// by pages_ when the loop adds them.
PlaceholderDetectorPane::PlaceholderDetectorPane(QWidget* parent)
    : QWidget(parent), pages_(new QStackedWidget(this)), grid_(new QTreeWidget),
      sysLog_(new QTreeWidget) {
    setObjectName(QStringLiteral("DetectorWindow"));
    setWindowTitle(QStringLiteral("探测器信息"));
    grid_->setObjectName(QStringLiteral("detectorTable"));
    grid_->setRootIsDecorated(false);
    grid_->setHeaderLabels(
        {QStringLiteral("探测器"), QStringLiteral("类型"), QStringLiteral("平台")});
    sysLog_->setObjectName(QStringLiteral("systemLogView"));
    sysLog_->setRootIsDecorated(false);
    sysLog_->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("事件名称"), QStringLiteral("事件源")});
    // Every index gets a widget, so a page number always equals its stack index: ShowPage(3) shows
    // sysLog_.
    for (int page = 0; page < kDetectorPages; ++page) {
        if (page == kTablePage)
            pages_->addWidget(grid_);
        else if (page == kSystemLogPage)
            pages_->addWidget(sysLog_);
        else
            pages_->addWidget(new QLabel(QStringLiteral("—"), pages_));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

// An out-of-range number such as -1 or 12 leaves the current page unchanged.
void PlaceholderDetectorPane::ShowPage(int page) {
    if (page >= 0 && page < kDetectorPages)
        pages_->setCurrentIndex(page);
}

int PlaceholderDetectorPane::Page() const {
    return pages_->currentIndex();
}

// The state comes from the table's current item at the moment of the call, so it has to be called
// again after the selection changes.
void PlaceholderDetectorPane::UpdateActionStates(const MainActions& actions) {
    const bool selected = grid_->currentItem() != nullptr;
    for (const char* name : DetectorCommandNames())
        actions[name]->setEnabled(selected);
}

// Inserting at index 0 keeps the newest line at the top.
void PlaceholderDetectorPane::AddSystemLogOnTop(const QString& when, const QString& text,
                                                const QString& source) {
    sysLog_->insertTopLevelItem(0, new QTreeWidgetItem({when, text, source}));
}

void PlaceholderDetectorPane::ClearSystemLog() {
    sysLog_->clear();
}

// A detector is identified by its address together with its object type. The same address with
// types 2 and 3 gives two rows, while two calls with an identical pair give one. The platform is
// not compared, so a later entry that differs only in platform is dropped and the row keeps its
// old value.
void PlaceholderDetectorPane::AddDetector(const SavedDetector& detector) {
    for (const SavedDetector& d : detectors_)
        if (d.address == detector.address && d.objectType == detector.objectType)
            return;
    detectors_.append(detector);
    // Each entry in detectors_ gets exactly one row in the same order, so row i shows
    // detectors_[i].
    grid_->addTopLevelItem(
        new QTreeWidgetItem({detector.address, QString::number(detector.objectType),
                             QString::number(detector.platform)}));
}

QList<SavedDetector> PlaceholderDetectorPane::Detectors() const {
    return detectors_;
}

// Each infoReceived report goes through OnInfo into AddDetector, so repeated reports from one
// detector still give one row.
void PlaceholderDetectorPane::ConnectReports(ConsoleHandlers& reports) {
    connect(&reports, &ConsoleHandlers::infoReceived, this, &PlaceholderDetectorPane::OnInfo);
}

void PlaceholderDetectorPane::OnInfo(const InfoReport& report) {
    // The network-order address is turned into dotted text before the duplicate check, so it
    // matches detectors that were added as text.
    AddDetector({DottedFromNet(report.address), report.objectType, int(report.platform)});
}

void PlaceholderDetectorPane::SelectRow(int row) {
    // Row -1 clears the current item; a row past the end also clears it, because topLevelItem
    // returns nullptr there.
    grid_->setCurrentItem(row >= 0 ? grid_->topLevelItem(row) : nullptr);
}

PlaceholderAlertPane::PlaceholderAlertPane(QWidget* parent)
    : QWidget(parent), tree_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("AlertWindow"));
    setWindowTitle(QStringLiteral("日志信息"));
    tree_->setObjectName(QStringLiteral("alertTree"));
    tree_->setHeaderLabels(
        {QStringLiteral("探测器"), QStringLiteral("类型"), QStringLiteral("字节")});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
}

// Counts the filled columns of the current row. No selection, or a row with only one filled
// column, is not a detail row. Rows made by OnAlert fill all three columns, so every one of them
// counts.
bool PlaceholderAlertPane::HasDetailRow() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return false;
    int texts = 0;
    for (int c = 0; c < item->columnCount(); ++c)
        if (!item->text(c).isEmpty())
            ++texts;
    return texts > 1;
}

// The values are only stored; the tree is not trimmed to these numbers.
void PlaceholderAlertPane::SetLimits(int groupCount, int alertCount) {
    groupCount_ = groupCount;
    alertCount_ = alertCount;
}

void PlaceholderAlertPane::Clear() {
    tree_->clear();
}

void PlaceholderAlertPane::ExpandAll() {
    tree_->expandAll();
}

void PlaceholderAlertPane::CollapseAll() {
    tree_->collapseAll();
}

// Both kinds of alert produce the same row format through OnAlert.
void PlaceholderAlertPane::ConnectReports(ConsoleHandlers& reports) {
    connect(&reports, &ConsoleHandlers::alertReceived, this, &PlaceholderAlertPane::OnAlert);
    connect(&reports, &ConsoleHandlers::intranetAlertReceived, this,
            &PlaceholderAlertPane::OnIntranetAlert);
}

// Alerts that arrive while frozen are dropped rather than buffered, so unfreezing does not bring
// them back. The third column holds the size of the body in bytes.
void PlaceholderAlertPane::OnAlert(const AlertMessage& alert) {
    if (frozen_)
        return;
    tree_->insertTopLevelItem(
        0, new QTreeWidgetItem({DottedFromNet(alert.address), QString::number(alert.objectType),
                                QString::number(alert.body.size())}));
}

void PlaceholderAlertPane::OnIntranetAlert(const AlertMessage& alert) {
    OnAlert(alert);
}

} // namespace lk
