#pragma once
#include "detectors/DetectorCharts.h"
#include "detectors/DetectorKey.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorTableModel.h"
#include "shell/ChildPanes.h"

#include <QSet>
#include <QWidget>
#include <memory>

class QMenu;
class QStackedWidget;
class QTableView;
class QTimer;
class QTreeWidget;

namespace lk {

class DetectorConsole;

// The detector window: the detector table, the load and traffic charts and the detectors'
// system log, one page at a time; the main window's side bar picks the page.
class DetectorWindow : public QWidget, public DetectorPane {
    Q_OBJECT
public:
    // The pages in the order the side bar numbers them.
    enum Page {
        TablePage,
        CpuPage,
        MemoryPage,
        SystemLogPage,
        PacketsPage,
        BytesPage,
        TcpPage,
        UdpPage,
        IcmpPage,
        ArpPage,
        IgmpPage,
        Ipv6Page,
        kPages
    };
    static constexpr int kTimerMs = 30000;
    static constexpr int kRowHeight = 19;
    static constexpr int kColumnWidth = 100;
    // Changes over more rows than this at once are measured by a fit of every cell.
    static constexpr int kFullFitRows = 64;

    explicit DetectorWindow(DetectorConsole& console, QWidget* parent = nullptr,
                            std::function<QDateTime()> now = {});
    ~DetectorWindow() override;

    DetectorTable& Table() { return table_; }
    DetectorTableModel& Model() { return model_; }
    DetectorCharts& Charts() { return *charts_; }
    QTableView* Grid() const { return grid_; }
    QTreeWidget* SystemLog() const { return sysLog_; }
    QStackedWidget* Pages() const { return pages_; }
    QTimer* TimeUpdate() const { return timer_; }
    QMenu* PopupMenu();
    // Widens the table's columns to their contents, unless the operator has set a width.
    void FitColumns();

    void SetPageCaption();
    int CurrentPage() const;
    // Detector system log entry (message type 9), appended at the end.
    void AddSystemLogEntry(const SystemLogReport& report, const DetectorKey& key);
    // The window lost its activation: selection display off, detector commands off.
    void Deactivate();

    // DetectorPane
    QWidget* Widget() override { return this; }
    void ShowPage(int page) override;
    void UpdateActionStates(const MainActions& actions) override;
    void AddSystemLogOnTop(const QString& when, const QString& text,
                           const QString& source) override;
    void ClearSystemLog() override;
    void AddDetector(const SavedDetector& detector) override;
    QList<SavedDetector> Detectors() const override;
    // Connects the detector reports to the window's handlers below.
    void ConnectReports(ConsoleHandlers& reports) override;
    void OnStatus(const StatusReport& report);
    void OnSystemLog(const SystemLogReport& report);
    void OnStopNotice(const StopNotice& notice);
    void OnTraffic(const TrafficReport& report);
    void OnInfo(const InfoReport& report);
    bool IsRunningUnderThisConsole(quint32 addressNet, int objectType) const override;
    void SendClockSync(quint32 addressNet, int objectType);
    void MarkAllDisconnected() override;

protected:
    bool event(QEvent* e) override;

private:
    void BuildPages();
    // A fit of every cell (rows came or went), or of the cells changed since the last fit.
    void ScheduleColumnFit(bool everyCell);
    void NoteChangedCells(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void FitChangedCells();
    // The operator moved the highlight (mouse or keys): the table follows it.
    void FollowGridSelection();
    // The context menu acts on the row under the cursor.
    void ShowPopup(const QPoint& at);

    DetectorConsole& console_;
    DetectorTableModel model_;
    std::unique_ptr<DetectorCharts> charts_;
    DetectorTable table_;
    QStackedWidget* pages_ = nullptr;
    QTableView* grid_ = nullptr;
    QTreeWidget* sysLog_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer* timer_ = nullptr;
    QWidget* watchedFrame_ = nullptr;
    bool fittingColumns_ = false;
    bool columnFitPending_ = false;
    bool fullFitPending_ = false;
    QSet<int> changedRows_; // since the last fit, with the columns they changed in
    int changedFirstColumn_ = 0;
    int changedLastColumn_ = -1;
    bool operatorSizedColumns_ = false;
};

} // namespace lk
