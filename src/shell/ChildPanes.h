#pragma once
#include "messaging/Reports.h"
#include "shell/ConsoleSettings.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace lk {

class ConsoleHandlers;
class MainActions;

// What the main window asks of its detector window. The window itself is an MDI child; the
// main window only holds it through this interface.
class DetectorPane {
public:
    virtual ~DetectorPane() = default;
    virtual QWidget* Widget() = 0;

    virtual void ShowPage(int page) = 0;
    // Recomputes the enabled state of the main window's detector commands for its selection.
    virtual void UpdateActionStates(const MainActions& actions) = 0;
    // The console's own system log entries go on top of the system log view.
    virtual void AddSystemLogOnTop(const QString& when, const QString& text,
                                   const QString& source) = 0;
    virtual void ClearSystemLog() = 0;

    // The detector table: restored at start, saved at exit.
    virtual void AddDetector(const SavedDetector& detector) = 0;
    virtual QList<SavedDetector> Detectors() const = 0;

    // Given once after creation: the window connects to the detector reports it shows.
    virtual void ConnectReports(ConsoleHandlers& /*reports*/) {}
    virtual bool IsRunningUnderThisConsole(quint32 /*addressNet*/, int /*objectType*/) const {
        return false;
    }
    // Every detector is marked disconnected when the link is lost.
    virtual void MarkAllDisconnected() {}
};

// What the main window asks of its alert window.
class AlertPane {
public:
    virtual ~AlertPane() = default;
    virtual QWidget* Widget() = 0;

    virtual void SetGrouping(int grouping) = 0; // 0..12
    virtual int Grouping() const = 0;
    // A row is selected and has more than one column text (details and filters apply).
    virtual bool HasDetailRow() const = 0;
    virtual void SetLimits(int groupCount, int alertCount) = 0;
    virtual void Refresh() = 0;
    virtual void Clear() = 0;
    virtual void ExpandAll() = 0;
    virtual void CollapseAll() = 0;
    virtual void SetFrozen(bool frozen) = 0;
    virtual bool IsFrozen() const = 0;
    // 0 addresses only, 1 machine names, 2 address book.
    virtual void SetAddressDisplay(int mode) = 0;

    // Given once after creation: the frame's actions (for the context menu, and the commands
    // the alert window carries out itself: the ignore actions, the filter editor, the details,
    // the address book), a writer of the frame's status panels, and the alerts to show.
    virtual void AttachFrame(const MainActions& /*actions*/,
                             std::function<void(int panel, const QString& text)> /*showStatus*/) {}
    virtual void ConnectReports(ConsoleHandlers& /*reports*/) {}
    // The address book editor (the side bar's entry).
    virtual void EditAddressBook() {}
};

} // namespace lk
