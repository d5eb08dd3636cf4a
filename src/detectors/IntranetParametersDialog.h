#pragma once
#include "detectors/IntranetRestart.h"
#include "detectors/ParameterDialog.h"
#include "detectors/params/IntranetParameters.h"

#include <QPointer>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace lk {

class DetectorCommands;
class DetectorConsole;
class IntranetNetworkDialog;
class WaitingBox;

// The parameter dialog of an intranet detector: its monitored networks, the enterprise
// ranges that must contain them, the scan interval and daily scan windows, the gateway and
// the check items. Sending new parameters always restarts the detector.
class IntranetParametersDialog : public ParameterDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 110;

    // The pages, in order.
    enum Page { PageWatched, PageInside, PageInterval, PageWindows, PageGateway, PageChecks };

    IntranetParametersDialog(DetectorCommands& commands, DetectorConsole& console, QWidget* parent);
    ~IntranetParametersDialog() override;

    void LoadText(const QByteArray& text) override { LoadIntranetParameters(text); }
    void OnApplied() override { RestartAfterSet(); }
    DetectorKey Key() const override { return key_; }

    // Fills the dialog from the detector's text; a syntax error is reported, what was read
    // before it stays.
    void LoadIntranetParameters(const QByteArray& text);
    // The parameters as the dialog shows them.
    IntranetParameters Parameters() const;
    // "确定" (and "退出" with a yes): checks, then sends the text and shows the waiting box
    // until it is closed, which closes this dialog. False when it stopped before sending.
    bool SaveIntranetParameters(bool fromQuit = false);
    // "退出".
    void Quit();
    // The detector took the new text: stop it, pause, start it again.
    void RestartAfterSet();
    // The idle rule: "删除"/"编辑" with a selected row, "确定" with a change.
    void UpdateIdleState();

    // Page buttons.
    void AddNetwork(Page page);
    void EditNetwork(Page page);
    void DeleteNetworks(Page page);
    void AddScanWindow();
    void DeleteScanWindows();

    bool Changed() const { return changed_; }
    QTabWidget* Pages() const { return pages_; }

    // The time limits of the restart, shorter in tests.
    IntranetRestart::Limits restartLimits;
    // Where the network input dialog runs (tests answer it without a modal loop).
    std::function<int(IntranetNetworkDialog&)> runInput;

private:
    struct NetworkPage {
        QTreeWidget* list;
        QPushButton* edit;
        QPushButton* add;
        QPushButton* remove;
    };
    QWidget* MakeNetworkPage(Page page, const QString& name);
    QWidget* MakeWindowsPage();
    QTreeWidget* List(Page page) const;
    std::vector<IntranetNetwork> Networks(Page page) const;
    void AppendNetwork(Page page, const IntranetNetwork& network);
    void AppendWindow(const ScanWindow& window);
    void ShowPage(Page page);
    void CheckItemClicked();

    DetectorCommands& commands_;
    DetectorConsole& console_;
    DetectorKey key_;
    bool changed_ = false;
    bool loading_ = false;
    bool fromQuit_ = false;

    QTabWidget* pages_;
    NetworkPage networks_[2];
    QSpinBox* interval_;
    QSpinBox* startHour_;
    QSpinBox* startMinute_;
    QSpinBox* endHour_;
    QSpinBox* endMinute_;
    QTreeWidget* windows_;
    QPushButton* addWindow_;
    QPushButton* deleteWindow_;
    QLineEdit* gateway_;
    QListWidget* checks_;
    QPlainTextEdit* description_;
    QPushButton* ok_;
    QPushButton* quit_;
    QPushButton* help_;
};

} // namespace lk
