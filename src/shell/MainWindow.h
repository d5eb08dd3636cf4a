#pragma once
#include "messaging/DetectorLink.h"
#include "platform/WindowMessage.h"
#include "shell/ConsoleRoutes.h"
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

class ConsoleHandlers;
class HelpWindow;
class LinkReconnector;
class MainActions;
class SideBarWidget;

// The console's frame window: menus, tool bar, side bar, status bar and the two child
// windows; it owns the connection to the message service and the console's settings, gives
// the operator's commands to the child windows and the command center, and routes what the
// message handlers receive.
class MainWindow : public QMainWindow, public ConsoleRoutes {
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

    // ConsoleRoutes: what the message handlers hand over.
    bool HasDetectorWindow() const override { return detector_ != nullptr; }
    void OnStatus(const StatusReport& r) override;
    void OnSystemLog(const SystemLogReport& r) override;
    void OnStopNotice(const StopNotice& r) override;
    void OnTraffic(const TrafficReport& r) override;
    void OnInfo(const InfoReport& r) override;
    bool IsRunningUnderThisConsole(quint32 addressNet, int objectType) const override;
    void SendClockSync(quint32 addressNet, int objectType) override;
    void RequestLogSync(quint32 addressNet) override;
    bool HasAlertWindow() const override { return alert_ != nullptr; }
    void OnAlert(const AlertMessage& a) override;
    void OnIntranetAlert(const AlertMessage& a) override;
    void OnTransferAcknowledged() override;
    void OnBlockAcknowledged() override;
    void OnParametersAccepted() override;
    void ShowStatusText(const QString& text) override;
    bool IsWaitingBoxOpen() const override { return waitingBoxOpen_; }
    void AddWaitingLine(const QString& text, int icon) override;
    void CloseWaitingBox() override;
    bool IsParameterDialogOpen() const override;
    int SelectedObjectType() const override { return currentDetector_.objectType; }
    void OpenParameterDialog(int objectType, const QByteArray& body) override;
    void ShowSessionReply(bool succeeded) override;
    void OnSessionData(const QByteArray& body) override;
    bool ClockSyncEnabled() const override { return settings_.agentclocksync; }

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
    void RunCommand(const QString& name);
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
