#pragma once
#include "alerts/AlertBoard.h"
#include "alerts/EventFilter.h"
#include "alerts/IpDisplay.h"
#include "shell/ChildPanes.h"

#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QTimer;
class QTreeView;

namespace lk {

class AlertColumnSizer;
class EventFilterList;
class HostNameLookup;
class AlertWindow;

// What the alert window is given when it is made.
struct AlertWindowSeams {
    std::shared_ptr<EventFilterList> filters; // shared with the console's parts; required
    // Opens the details of the selected row. Empty: nothing opens.
    std::function<void(AlertWindow&)> openDetails;
    // The machine names, the address book and the reverse lookups of the address display.
    // Empty: an own empty cache and book, and no lookups.
    std::shared_ptr<NameCache> names = {};
    std::shared_ptr<AddressBook> book = {};
    std::shared_ptr<HostNameLookup> lookup = {};
    // Where every alert also goes (the archive). Empty: nowhere.
    std::shared_ptr<AlertSink> sink = {};
};

// The console's alert window: the tree of live alerts in the grouping the side bar selects.
class AlertWindow : public QWidget, public AlertPane {
    Q_OBJECT
public:
    explicit AlertWindow(AlertWindowSeams seams, QWidget* parent = nullptr);
    ~AlertWindow() override;

    // AlertPane.
    QWidget* Widget() override { return this; }
    void SetGrouping(int grouping) override;
    int Grouping() const override;
    bool HasDetailRow() const override;
    void SetLimits(int groupCount, int alertCount) override;
    void Refresh() override { board_.Reset(); }
    void Clear() override { board_.Reset(); }
    void ExpandAll() override;
    void CollapseAll() override;
    void SetFrozen(bool frozen) override { board_.SetLock(frozen); }
    bool IsFrozen() const override { return board_.IsLocked(); }
    void SetAddressDisplay(int mode) override;
    void ConnectReports(ConsoleHandlers& reports) override;
    void OnAlert(const AlertMessage& alert) { board_.OnAlert(alert); }
    void OnIntranetAlert(const AlertMessage& alert) { board_.OnIntranetAlert(alert); }
    void AttachFrame(const MainActions& actions,
                     std::function<void(int, const QString&)> showStatus) override;

    AlertBoard& Board() { return board_; }
    QTreeView* Tree() const { return tree_; }
    IpDisplayMode AddressDisplay() const { return ipDisplay_.Mode(); }
    IpDisplay& AddressDisplayer() { return ipDisplay_; }
    // The address book editor on the console's book.
    void EditAddressBook() override;
    const AlertNode* SelectedNode() const;
    // The selected alert row; nullptr when none (or a group node) is selected.
    const AlertRow* SelectedRow() const;
    void IgnoreSelected(IgnoreKind kind);
    void EditEventFilters();
    void ShowFilterCount();
    void OpenDetails();
    QMenu* ContextMenu() const { return contextMenu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnModelReset();
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    void OnHeaderClicked(int section);
    void HoldPainting();
    void DropSelectionIn(const QModelIndex& parent, int first, int last);
    void ShowStatus(int panel, const QString& text);
    void BuildContextMenu(const MainActions& actions);
    // The frame's commands this window carries out itself.
    void ConnectCommands(const MainActions& actions);

    AlertWindowSeams seams_;
    AlertBoard board_;
    IpDisplay ipDisplay_;
    QTreeView* tree_;
    QTimer* clockTimer_;
    QTimer* paintTimer_;
    QMenu* contextMenu_ = nullptr;
    std::function<void(int, const QString&)> showStatus_;
    QString pendingStatus_;
    bool statusQueued_ = false;
    std::unique_ptr<AlertColumnSizer> columnSizer_;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder; // the first click sorts ascending
};

} // namespace lk
