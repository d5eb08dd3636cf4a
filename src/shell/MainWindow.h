#pragma once
#include "messaging/DetectorLink.h"
#include "platform/WindowMessage.h"
#include "shell/ConsoleHandlers.h"
#include "shell/ConsoleSettings.h"
#include "shell/ShellSeams.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QMdiArea;
class QProgressBar;
class QTimer;
class QToolButton;

namespace lk {

class CommandAction;
class HelpWindow;
class LinkReconnector;
class MainActions;
class SideBarWidget;

// The console's frame window: menus, tool bar, side bar, status bar and the two child
// windows; it owns the connection to the message service, its message handlers and the
// console's settings, and approves the operator's commands (rights, no other command waiting)
// before the parts that carry them out receive them.
class MainWindow : public QMainWindow, public ConsoleState {
    Q_OBJECT
public:
    static constexpr int kStatusPanels = 4;
    static constexpr int kSideBarWidth = 100;
    static constexpr int kBroadcastIntervalMs = 300000;
    static constexpr int kHelpContext = 1001;
    static constexpr int kHelpTopic = 100;

    explicit MainWindow(const QString& appPath, ShellSeams seams = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up and the frame's own work.
    void SetServicePort(quint16 port);
    void DeferredStart();      // window message 1124
    void CreateChildWindows(); // step one of it: child windows, laid out
    void LayoutChildren();     // ActTileWindows; also when a child window hides or shows
    void UpdateIdleState();
    void BroadcastInfoRequest();
    void WriteSystemLog(int kind, const QString& text);
    void OnCopyData(int kind, const QByteArray& bytes);
    void RaiseWindow(); // a second start asked for this console
    // Starts a companion program of the installation's bin folder; a program that is missing or
    // does not start is reported to the operator by name.
    bool StartCompanion(const QString& name);
    // Opens the help window at a topic (the index when the topic has no page).
    void ShowHelpTopic(int topic);

    // Exit: the questions, then the close steps; without questions on a termination signal.
    // Refused while a command waits in the event loop.
    bool CloseQuery();
    void RunCloseSteps();
    void CloseWithoutQuestions();

    // What tests and the other windows look at.
    DetectorLink& Link() { return link_; }
    LinkReconnector& Reconnector() { return *reconnector_; }
    ConsoleSettings& Settings() { return settings_; }
    const MainActions& Actions() const { return *actions_; }
    // A command by its name: an action, or a plain menu item; nullptr for an unknown name.
    CommandAction* Command(const QString& name) const;
    // What the message handlers receive, announced as typed signals.
    ConsoleHandlers& Reports() { return *handlers_; }
    SideBarWidget* SideBar() const { return sideBar_; }
    QMdiArea* MdiArea() const { return mdi_; }
    DetectorPane* Detectors() const { return detector_; }
    AlertPane* Alerts() const { return alert_; }
    QMdiSubWindow* DetectorSubWindow() const { return detectorSub_; }
    QMdiSubWindow* AlertSubWindow() const { return alertSub_; }
    QString StatusText(int panel) const;
    QLabel* StatusPanel(int panel) const { return panels_[panel]; }
    QProgressBar* ProgressBar() const { return progress_; }
    QToolButton* SessionButton() const { return sessionButton_; }
    int SessionImage() const { return sessionImage_; }
    bool WaitingBoxOpenFlag() const { return waitingBoxOpen_; }
    void SetCurrentDetector(const WindowMessageKey& key) { currentDetector_ = key; }
    const WindowMessageKey& CurrentDetector() const { return currentDetector_; }
    const QString& AppPath() const { return appPath_; }
    bool HasLogStore() const { return logStore_ != nullptr; }

    // Status panel 0.
    void ShowStatusText(const QString& text);

    // ConsoleState: what the message handlers ask.
    bool HasDetectorWindow() const override { return detector_ != nullptr; }
    bool HasAlertWindow() const override { return alert_ != nullptr; }
    bool IsWaitingBoxOpen() const override { return waitingBoxOpen_; }
    bool ClockSyncEnabled() const override { return settings_.agentclocksync; }
    bool IsRunningUnderThisConsole(quint32 addressNet, int objectType) const override;

signals:
    // A window message that carries a detector request or a transfer step (1126-1128,
    // 1131-1133, 1135-1137, 1152-1155, 1157, 1158): queued for later by the detector window,
    // posted by a worker thread or sent from outside. The commands that own its number act on it.
    void commandMessage(const lk::WindowMessage& message);
    // The close steps have begun and the link is still up: last requests to detectors go now.
    void closing();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildFrame();
    void ConnectActions();
    void ReadClassConf();
    void ApplyConsoleConf();
    void StartStartupWorker();
    void RuleAgeTip();
    void StartIdleProcessing();
    bool HandleWindowMessage(const WindowMessage& m);
    void CreateProgressBar();
    void SetSessionImage(int image);
    void HideChild(int which);
    void FollowAreaResize();
    void ToggleChild(QMdiSubWindow* sub);
    void OnSideBarItem(int section, int item);
    void ShowTip(const QString& text, bool& setting);
    void SetAddressDisplay(int mode);
    void RestartNetwork();
    void ReopenLogStore();
    void OpenWebPage(const char* address);
    void ShowAbout();
    void ClearAllLog();
    void ToggleFrozen();
    // Runs a command as if the operator had chosen it, without the rights check (the side
    // bar's entries).
    void RunCommand(const char* name);
    void RequestLogSync(quint32 addressNet);
    // A command waits in the event loop: tells the operator and says so.
    bool RefusedWhileWaiting() const;

    QString appPath_;
    ShellSeams seams_;
    DetectorLink link_;
    LinkReconnector* reconnector_ = nullptr;
    std::unique_ptr<ConsoleHandlers> handlers_;
    ConsoleSettings settings_;
    std::unique_ptr<SystemLogStore> logStore_;
    WindowMessageKey currentDetector_;
    QString bindText_;
    bool waitingBoxOpen_ = false;
    bool started_ = false;
    bool idleConnected_ = false;
    bool closed_ = false;

    std::unique_ptr<MainActions> actions_;
    QHash<QString, QAction*> menuItems_;
    SideBarWidget* sideBar_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QLabel* panels_[kStatusPanels] = {};
    QProgressBar* progress_ = nullptr;
    QToolButton* sessionButton_ = nullptr;
    int sessionImage_ = 9;
    QTimer* broadcastTimer_ = nullptr;
    DetectorPane* detector_ = nullptr;
    AlertPane* alert_ = nullptr;
    QPointer<QMdiSubWindow> detectorSub_;
    QPointer<QMdiSubWindow> alertSub_;
    std::pair<QRect, QRect> laidOut_; // the children's geometries as last laid out
    QPointer<HelpWindow> help_;
    QHash<QString, qint64> companionPids_; // program file name -> process started last
};

} // namespace lk
