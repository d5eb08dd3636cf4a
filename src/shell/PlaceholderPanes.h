#pragma once
#include "shell/ChildPanes.h"

#include <QWidget>

class QStackedWidget;
class QTreeWidget;

namespace lk {

// Stand-ins for the detector window and the alert window until those windows are written:
// they take the main window's calls, keep just enough (a detector list, the console's own
// log lines, one row per alert) to be looked at, and are replaced by the real windows.

class PlaceholderDetectorPane : public QWidget, public DetectorPane {
    Q_OBJECT
public:
    explicit PlaceholderDetectorPane(QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ShowPage(int page) override;
    int Page() const;
    // Without a selected detector every detector command is off; with one, on.
    void UpdateActionStates(const MainActions& actions) override;
    void AddSystemLogOnTop(const QString& when, const QString& text,
                           const QString& source) override;
    void ClearSystemLog() override;
    void AddDetector(const SavedDetector& detector) override;
    QList<SavedDetector> Detectors() const override;
    void ConnectReports(ConsoleHandlers& reports) override;
    void OnInfo(const InfoReport& report);

    // Selects a row of the detector list (-1: none), as a click would.
    void SelectRow(int row);
    QTreeWidget* SystemLogView() const { return sysLog_; }

private:
    QStackedWidget* pages_;
    QTreeWidget* grid_;
    QTreeWidget* sysLog_;
    QList<SavedDetector> detectors_;
};

class PlaceholderAlertPane : public QWidget, public AlertPane {
    Q_OBJECT
public:
    explicit PlaceholderAlertPane(QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void SetGrouping(int grouping) override { grouping_ = grouping; }
    int Grouping() const override { return grouping_; }
    bool HasDetailRow() const override;
    void SetLimits(int groupCount, int alertCount) override;
    void Refresh() override {}
    void Clear() override;
    void ExpandAll() override;
    void CollapseAll() override;
    void SetFrozen(bool frozen) override { frozen_ = frozen; }
    bool IsFrozen() const override { return frozen_; }
    void SetAddressDisplay(int mode) override { addressDisplay_ = mode; }
    void ConnectReports(ConsoleHandlers& reports) override;
    void OnAlert(const AlertMessage& alert);
    void OnIntranetAlert(const AlertMessage& alert);
    void EditAddressBook() override { ++addressBookRequests_; }
    int AddressBookRequests() const { return addressBookRequests_; }

    int GroupCount() const { return groupCount_; }
    int AlertCount() const { return alertCount_; }
    int AddressDisplay() const { return addressDisplay_; }
    QTreeWidget* Tree() const { return tree_; }

private:
    QTreeWidget* tree_;
    int grouping_ = 0;
    int groupCount_ = 15;
    int alertCount_ = 100;
    int addressDisplay_ = 1;
    bool frozen_ = false;
    int addressBookRequests_ = 0;
};

} // namespace lk
