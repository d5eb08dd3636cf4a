/*
 * Builds and runs the console's main window. The frame holds menus, a tool bar, a side bar, an MDI
 * area with the alert and detector panes, and a row of status panels, and it is wired to a
 * DetectorLink through a reconnector and message handlers. External dependencies arrive as
 * ShellSeams, and the constructor gives any seam left empty a default. Construction builds the
 * frame, connects the commands and reads the class configuration; the first show posts a
 * deferred-start message that creates the panes, applies the saved console settings and connects
 * the link. While the window runs, command states are refreshed each time the event loop is about
 * to block, and every command trigger passes one gate that checks pending waits and rights;
 * closing asks the operator, then RunCloseSteps saves settings and releases the parts exactly
 * once.
 */
#include "shell/MainWindow.h"

#include "messaging/Addresses.h"
#include "messaging/LinkReconnector.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "platform/AppFile.h"
#include "platform/CopyDataRecord.h"
#include "platform/EventLoopWait.h"
#include "platform/HelpWindow.h"
#include "platform/InstallPaths.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/WebPage.h"
#include "public/ConsoleDateTime.h"
#include "public/WebAddresses.h"
#include "shell/AboutDialog.h"
#include "shell/ChildLayout.h"
#include "shell/ChildPanes.h"
#include "shell/ClassConf.h"
#include "shell/CommandAction.h"
#include "shell/ConsoleHandlers.h"
#include "shell/IconTheme.h"
#include "shell/MainActions.h"
#include "shell/MainMenus.h"
#include "shell/PlaceholderPanes.h"
#include "shell/RightsService.h"
#include "shell/RuleAgeTip.h"
#include "shell/SideBarContent.h"
#include "shell/SideBarWidget.h"
#include "shell/SplashScreen.h"
#include "shell/SystemLogStore.h"
#include "shell/TipsDialog.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

namespace lk {

namespace {

// The source name stamped on each system log line, both in the log store and in the detector
// pane's system log.
const QString kSource = QStringLiteral("中央控制台");
// Minimum pixel widths of the status panels, by index; BuildFrame widens a panel when its sample
// text needs more room.
constexpr int kPanelWidths[MainWindow::kStatusPanels] = {300, 150, 200, 50};
// The longest text each panel shows, so that it is never cut.
constexpr const char* kPanelSamples[MainWindow::kStatusPanels] = {
    "", "共发生9999999(9999999)次攻击", "共连接99个探测器,其中99个运行中,99个停止中",
    "共加载了99999条事件过滤规则"};

// Message box captions are taken from the message catalog so every box of the console carries the
// same title.
QString Caption() {
    return QString::fromUtf8(MessageCatalog::kCaption);
}

QString InfoCaption() {
    return QString::fromUtf8(MessageCatalog::kInfoCaption);
}

// What the operator is told when a command or the exit has to wait for another command.
const QString kBusyText = QStringLiteral("前一个操作尚未完成，请等待其运行完毕再进行本操作");
// Shown by CloseQuery instead of kBusyText, because leaving the frame during a wait is refused
// separately from the command gate.
const QString kExitWhileBusyText = QStringLiteral("操作尚未完成，请等待其运行完毕再退出控制台");

// Window messages that carry a detector command or a transfer step.
bool IsCommandMessage(int n) {
    // Messages listed here are not handled by the window itself; HandleWindowMessage re-emits them
    // as commandMessage so the command's owner runs it. RequestLogSync relies on WM_AGENT_SYNCLOG
    // being on this list.
    switch (n) {
    case WM_AGENT_GETCONFIG:
    case WM_AGENT_RULEUPGRADE:
    case WM_AGENT_SETCONFIG:
    case WM_AGENT_RESTART:
    case WM_AGENT_STOP:
    case WM_AGENT_REFRESH:
    case WM_AGENT_REBOOTHOST:
    case WM_AGENT_SHUTDOWNHOST:
    case WM_AGENT_SYNCLOG:
    case WM_AGENT_RUNCMD:
    case WM_AGENT_START:
    case WM_TRANSFER_ANNOUNCE:
    case WM_AGENT_ROLLBACK:
    case WM_SESSION_START:
    case WM_SESSION_STOP:
        return true;
    default:
        return false;
    }
}

// Commands that only arrange the frame or change the view, and the exit (which has its own
// check): they stay available while another command waits in the event loop.
constexpr const char* kActionsDuringWaits[] = {
    "ActExit",    "ActTileWindows", "ActCascadeWindows", "ActHelp",  "actAgent",      "actAlertMsg",
    "actLockFrm", "ActExpandAll",   "ActCollapseAll",    "ActUseIP", "ActGetMacName", "ActOPXBook"};

// Commands that exist for their caption only.
constexpr const char* kInertActions[] = {"ActMinAll", "ActScreenLock", "ActDirectRunCmd",
                                         "ActAgentUpdate", "ActSession"};

// The commands' pictures: a theme icon, and the style's standard icon where no theme is found.
struct ToolImage {
    // Looked up by name in MainActions, so each name here must exist there.
    const char* action;
    const char* icon;
    QStyle::StandardPixmap fallback;
};
// Applied to every listed action once, in BuildFrame; an action not named here keeps whatever icon
// MainActions gave it.
constexpr ToolImage kToolImages[] = {
    {"ActRestartnetwork", "network-connect", QStyle::SP_BrowserReload},
    {"ActDisconnect", "network-disconnect", QStyle::SP_BrowserStop},
    {"ActLogAlyzer", "view-statistics", QStyle::SP_FileDialogContentsView},
    {"ActArp", "network-wired", QStyle::SP_DriveNetIcon},
    {"ActCascadeWindows", "window-duplicate", QStyle::SP_TitleBarNormalButton},
    {"ActTileWindows", "view-split-top-bottom", QStyle::SP_TitleBarShadeButton},
    {"ActCustomWin", "view-filter", QStyle::SP_FileDialogDetailedView},
    {"actAgent", "network-server", QStyle::SP_ComputerIcon},
    {"actAlertMsg", "dialog-warning", QStyle::SP_MessageBoxWarning},
    {"ActHelp", "help-contents", QStyle::SP_DialogHelpButton},
    // Menu commands.
    {"actSetup", "configure", QStyle::SP_FileDialogDetailedView},
    {"ActExit", "application-exit", QStyle::SP_DialogCloseButton},
    {"actDetailMsg", "documentinfo", QStyle::SP_FileDialogInfoView},
    {"ActEditEventFilter", "edit-find-replace", QStyle::SP_FileDialogDetailedView},
    {"actLockFrm", "object-locked", QStyle::SP_DialogNoButton},
    {"ActExpandAll", "expand-all", QStyle::SP_ArrowDown},
    {"ActCollapseAll", "collapse-all", QStyle::SP_ArrowUp},
    {"ActClearAllLog", "edit-clear-all", QStyle::SP_DialogResetButton},
    {"ActFlashAgentInfo", "view-refresh", QStyle::SP_BrowserReload},
    {"ActStartAgent", "media-playback-start", QStyle::SP_MediaPlay},
    {"ActStopAgent", "media-playback-stop", QStyle::SP_MediaStop},
    {"ActRestartAgent", "system-reboot", QStyle::SP_BrowserReload},
    {"ActAgcSet", "document-properties", QStyle::SP_FileDialogDetailedView},
    {"ActRuleSet", "document-edit", QStyle::SP_FileDialogDetailedView},
    {"ActAddAgent", "list-add", QStyle::SP_FileDialogNewFolder},
    {"ActDeleteAgent", "list-remove", QStyle::SP_TrashIcon},
    {"ActLocalRuleEdit", "document-edit-sign", QStyle::SP_FileIcon},
    {"ActOnline", "download", QStyle::SP_ArrowDown},
    {"ActAutoUpdate", "view-calendar-timeline", QStyle::SP_FileDialogListView},
};

// The tool bar's commands; each has a picture of its own.
constexpr const char* kToolBarImages[] = {
    "ActRestartnetwork", "ActDisconnect", "ActLogAlyzer", "ActArp",      "ActCascadeWindows",
    "ActTileWindows",    "ActCustomWin",  "actAgent",     "actAlertMsg", "ActHelp",
};

// The session button's pictures: 9 at rest, 11 while new session data blinks.
QIcon SessionIcon(const QStyle* style, int image) {
    // Any value other than 11 yields the resting picture, so a stray image number shows the rest
    // state rather than nothing.
    return image == 11
               ? IconTheme::Named("mail-mark-unread-new", style->standardIcon(QStyle::SP_MediaPlay))
               : IconTheme::Named("utilities-terminal",
                                  style->standardIcon(QStyle::SP_FileDialogListView));
}

} // namespace

// Each empty seam gets a working default here, so the rest of the class calls seams without null
// checks, except openLogStore and startupWorker, which stay optional and are tested where used.
MainWindow::MainWindow(const QString& appPath, ShellSeams seams, QWidget* parent)
    : QMainWindow(parent), appPath_(appPath), seams_(std::move(seams)) {
    if (!seams_.rights)
        seams_.rights = std::make_shared<GrantAllRights>();
    if (!seams_.parts)
        seams_.parts = std::make_shared<ConsoleParts>();
    if (!seams_.makeDetectorPane)
        seams_.makeDetectorPane = [] { return new PlaceholderDetectorPane; };
    if (!seams_.makeAlertPane)
        seams_.makeAlertPane = [] { return new PlaceholderAlertPane; };
    if (!seams_.startCompanion)
        seams_.startCompanion = [this](const QString& dir, const QString& name) {
            qint64 pid = 0;
            if (!Launcher::StartCompanion(dir, name, {}, &pid))
                return false;
            companionPids_.insert(QFileInfo(Launcher::CompanionPath(dir, name)).fileName(), pid);
            return true;
        };
    if (!seams_.setupToolOpen)
        seams_.setupToolOpen = [this] {
            // QHash::value returns 0 when no pid was recorded under that key, so the answer then
            // depends on what IsRunning makes of a zero pid.
            return Launcher::IsRunning(companionPids_.value(QStringLiteral("cfgdesk")));
        };
    if (!seams_.openWebPage)
        seams_.openWebPage = [](const QUrl& url) { return lk::OpenWebPage(url); };
    if (!seams_.askSaveDetectors)
        seams_.askSaveDetectors = &ExitQueryDialog::Ask;
    if (!seams_.showTip)
        seams_.showTip = &TipsDialog::Show;
    if (!seams_.ruleLibraryDate)
        seams_.ruleLibraryDate = [](const QString& dir) -> std::optional<QDateTime> {
            const QDateTime updated =
                RuleAgeTip::TemplateLastUpdate(AppFile(dir, InstallPaths::kSystemTemplate));
            return updated.isValid() ? std::optional<QDateTime>(updated) : std::nullopt;
        };
    // The message types must be registered before anything posts a window message, showEvent's
    // deferred start included.
    WindowMessage::RegisterTypes();

    // Creation, in its order: service address, own address, kept lists, actions. (The date
    // and time texts are the fixed console formats of ConsoleDateTime.)
    link_.SetService(QString::fromLatin1(MessageCatalog::kServiceAddress),
                     DetectorLink::kMessageServicePort);
    // The handlers need both the link and this window, so they are made after the link's service
    // address is set and before the hooks that call them.
    handlers_ = std::make_unique<ConsoleHandlers>(link_, *this);
    // The link calls this hook whenever it registers, so handler registration repeats after every
    // reconnect.
    link_.registerHandlers = [this] { handlers_->Register(); };
    connect(handlers_.get(), &ConsoleHandlers::registrationRefused, this,
            &MainWindow::ShowStatusText);
    connect(handlers_.get(), &ConsoleHandlers::logSyncDue, this, &MainWindow::RequestLogSync);
    // Before DeferredStart there are no panes, so a lost connection then changes nothing on
    // screen.
    link_.onConnectionLost = [this] {
        if (detector_)
            detector_->MarkAllDisconnected();
    };

    // Parented to the window, so Qt deletes it with the frame; its status text goes to the first
    // panel like any other status.
    reconnector_ = new LinkReconnector(link_, ReconnectBackoff(), this);
    connect(reconnector_, &LinkReconnector::statusChanged, this,
            [this](const QString& text) { ShowStatusText(text); });

    // BuildFrame creates actions_, so it must run before ConnectActions and before the two action
    // lookups below.
    BuildFrame();
    ConnectActions();
    // Reading the class configuration here may set the bind address, which must happen before
    // DeferredStart connects the link.
    ReadClassConf();
    seams_.parts->LoadNameCache();
    link_.ClearPending();
    (*actions_)["ActGetMacName"]->setChecked(true);
    seams_.parts->LoadEventFilters();
    seams_.parts->LoadLogWriter();
    (*actions_)["ActDirectRunCmd"]->setVisible(false);
    if (seams_.openLogStore) {
        // Without an openLogStore seam logStore_ stays null and WriteSystemLog writes only to the
        // detector pane.
        logStore_ = seams_.openLogStore(appPath_);
    }
}

MainWindow::~MainWindow() {
    // Drops the aboutToBlock connection so the dispatcher cannot call UpdateIdleState on a window
    // being destroyed.
    if (idleConnected_)
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            disconnect(dispatcher, nullptr, this, nullptr);
    // Clears the link's hooks, which capture this, so the link cannot call into the window while
    // the remaining members are torn down.
    link_.registerHandlers = nullptr;
    link_.onConnectionLost = nullptr;
}

void MainWindow::BuildFrame() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("岚镜中央控制台"));
    setProperty("helpContext", kHelpContext);
    // The window icon is a 70 by 70 crop of the splash picture taken at x 300, y 50; the child
    // windows reuse it.
    setWindowIcon(QIcon(SplashScreen::Picture().copy(300, 50, 70, 70)));

    actions_ = std::make_unique<MainActions>(this);
    for (const char* name : {"ActMinAll", "ActLogin"})
        (*actions_)[name]->setVisible(false);
    for (const char* name : {"actLockFrm", "actAgent", "actAlertMsg"})
        (*actions_)[name]->setCheckable(true);
    // A QActionGroup is exclusive by default, so checking one of the three address display modes
    // unchecks the other two.
    auto* addressGroup = new QActionGroup(this);
    addressGroup->setObjectName(QStringLiteral("AddressDisplayGroup"));
    for (const char* name : {"ActUseIP", "ActGetMacName", "ActOPXBook"}) {
        (*actions_)[name]->setCheckable(true);
        addressGroup->addAction((*actions_)[name]);
    }
    for (const ToolImage& t : kToolImages)
        (*actions_)[t.action]->setIcon(IconTheme::Named(t.icon, style()->standardIcon(t.fallback)));
    // Only frame-scope short-cuts are added here; the two panes get their own scopes in
    // CreateChildWindows.
    addActions(
        actions_->InScope(ShortcutScope::Frame)); // short-cuts work while the frame is active

    // Keeps the plain menu items and submenu actions by name, so ConnectActions and Command can
    // find actions that MainActions does not hold.
    menuItems_ = BuildMenus(menuBar(), *actions_);

    auto* tools = addToolBar(QStringLiteral("toolBar"));
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setMovable(false);
    tools->setIconSize(QSize(24, 24));
    BuildToolBar(tools, *actions_);
    // The session button may not be found; SetSessionImage and ConnectActions both check for null.
    sessionButton_ = tools->findChild<QToolButton*>(QString::fromLatin1(kSessionButton));
    SetSessionImage(9);

    sideBar_ = new SideBarWidget(this);
    sideBar_->setObjectName(QStringLiteral("sideBar"));
    sideBar_->setFixedWidth(kSideBarWidth);
    FillSideBar(*sideBar_);
    connect(sideBar_, &SideBarWidget::itemChosen, this, &MainWindow::OnSideBarItem);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    mdi_->setBackground(Qt::white);
    mdi_->installEventFilter(this);
    auto* centre = new QWidget(this);
    auto* row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sideBar_);
    row->addWidget(mdi_, 1);
    setCentralWidget(centre);

    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    // Panel widths: for panel 0 the sample is empty and the frame is NoFrame, so 0 + 0 + 12 = 12
    // loses to 300. For a framed panel whose sample measures 180 pixels with a frame width of 1,
    // 180 + 2 + 12 = 194 beats the 150 minimum of panel 1.
    for (int i = 0; i < kStatusPanels; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFrameShape(i == 0 ? QFrame::NoFrame : QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        const int text =
            panels_[i]->fontMetrics().horizontalAdvance(QString::fromUtf8(kPanelSamples[i]));
        const int width = std::max(kPanelWidths[i], text + 2 * panels_[i]->frameWidth() + 12);
        if (i == 0) {
            // Only panel 0 gets stretch 1, so resizing the frame changes its width alone; the
            // others stay fixed.
            panels_[i]->setMinimumWidth(width); // the first panel takes what the others leave
            bar->addWidget(panels_[i], 1);
        } else {
            panels_[i]->setFixedWidth(width);
            bar->addWidget(panels_[i]);
        }
    }

    // Started at once, so information requests go out on every interval from construction on,
    // whether or not the link is up yet.
    broadcastTimer_ = new QTimer(this);
    broadcastTimer_->setObjectName(QStringLiteral("broadcastTimer"));
    broadcastTimer_->setInterval(kBroadcastIntervalMs);
    connect(broadcastTimer_, &QTimer::timeout, this, &MainWindow::BroadcastInfoRequest);
    broadcastTimer_->start();

    // F1 always opens the window's own help context, whatever has focus within the frame.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { ShowHelpTopic(kHelpContext); });
}

// Two kinds of wiring: actions from MainActions go through one gate that ends in approved, while
// plain menu items and the session button are connected straight to their handlers, with no wait
// or right check.
void MainWindow::ConnectActions() {
    using Handler = std::function<void()>;
    const std::pair<const char*, Handler> own[] = {
        {"ActExit", [this] { close(); }},
        {"ActTileWindows", [this] { LayoutChildren(); }},
        {"ActCascadeWindows", [this] { mdi_->cascadeSubWindows(); }},
        {"ActLogAlyzer", [this] { StartCompanion(QStringLiteral("Tallyglass.exe")); }},
        {"ActArp", [this] { StartCompanion(QStringLiteral("nbrlook.exe")); }},
        {"actSetup", [this] { StartCompanion(QStringLiteral("cfgdesk.exe")); }},
        {"ActLogin", [this] { StartCompanion(QStringLiteral("acctmgr.exe")); }},
        {"ActOnline", [this] { StartCompanion(QStringLiteral("rulepull.exe")); }},
        {"ActRestartnetwork", [this] { RestartNetwork(); }},
        {"ActDisconnect",
         [this] {
             reconnector_->OperatorDisconnected();
             link_.Disconnect();
         }},
        {"ActHelp", [this] { ShowHelpTopic(kHelpTopic); }},
        {"actAgent", [this] { ToggleChild(detectorSub_); }},
        {"actAlertMsg", [this] { ToggleChild(alertSub_); }},
        {"actLockFrm", [this] { ToggleFrozen(); }},
        {"ActClearAllLog", [this] { ClearAllLog(); }},
        {"ActExpandAll",
         [this] {
             if (alert_)
                 alert_->ExpandAll();
         }},
        {"ActCollapseAll",
         [this] {
             if (alert_)
                 alert_->CollapseAll();
         }},
        {"ActUseIP", [this] { SetAddressDisplay(0); }},
        {"ActGetMacName", [this] { SetAddressDisplay(1); }},
        {"ActOPXBook", [this] { SetAddressDisplay(2); }},
    };
    // The one gate of every command: refused while another command waits (unless it only
    // arranges the view), then the operator's right; the command's owner hears `approved`.
    const auto isInert = [](const QString& name) {
        // Inert actions get no gate at all, so triggering them emits no approved signal and runs
        // nothing here.
        return std::any_of(std::begin(kInertActions), std::end(kInertActions),
                           [&name](const char* n) { return name == QLatin1String(n); });
    };
    for (QAction* each : actions_->All()) {
        auto* action = static_cast<CommandAction*>(each);
        const QString name = action->objectName();
        if (isInert(name))
            continue;
        const bool duringWaits =
            std::any_of(std::begin(kActionsDuringWaits), std::end(kActionsDuringWaits),
                        [&name](const char* n) { return name == QLatin1String(n); });
        connect(action, &QAction::triggered, this, [this, action, duringWaits] {
            // Waits come first, then the right. An action whose right property is empty needs no
            // right, and a refused right stops the command before approved is emitted.
            if (!duringWaits && RefusedWhileWaiting())
                return;
            const QString right = action->property("right").toString();
            if (!right.isEmpty() && !RequireRight(*seams_.rights, right))
                return;
            emit action->approved();
        });
    }
    // These handlers hang on approved, not on triggered, so they only run after the gate above
    // lets the command through.
    for (const auto& [name, handler] : own)
        actions_->OnApproved(name, this, handler);
    // This item is looked up in the menus too, and it gets only the wait check; no right is asked
    // for it.
    if (CommandAction* clearSession = Command(QStringLiteral("MenuClearSession")))
        connect(clearSession, &QAction::triggered, this, [this, clearSession] {
            if (!RefusedWhileWaiting())
                emit clearSession->approved();
        });

    const std::pair<const char*, Handler> items[] = {
        {"MenuPing", [this] { StartCompanion(QStringLiteral("netecho.exe")); }},
        {"MenuMakerHome", [this] { OpenWebPage(WebAddresses::kMakerHome); }},
        {"MenuProductHome", [this] { OpenWebPage(WebAddresses::kProductHome); }},
        {"MenuProductUpdate", [this] { OpenWebPage(WebAddresses::kProductUpdate); }},
        {"MenuAbout", [this] { ShowAbout(); }},
    };
    // A name missing from menuItems_ yields a null sender, and that connect makes no connection.
    for (const auto& [name, handler] : items)
        connect(menuItems_.value(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    if (sessionButton_)
        connect(sessionButton_, &QToolButton::clicked, this,
                [this] { StartCompanion(QStringLiteral("sv.exe")); });
}

void MainWindow::ReadClassConf() {
    // The read result maps to a catalog message number, and 0 means nothing to report. The bind
    // text and host are applied even after a reported problem.
    const ClassConf::Read_ read = ClassConf::Read(AppFile(appPath_, InstallPaths::kClassConf));
    if (const int code = ClassConf::MessageFor(read.result))
        MessageBox::Current().Show(Caption(), MessageCatalog::Message(quint32(code)),
                                   MessageBox::Icon::Exclamation, MessageBox::Ok);
    bindText_ = read.bindText;
    if (read.bindHost)
        link_.SetBindAddress(*read.bindHost);
}

void MainWindow::SetServicePort(quint16 port) {
    // Changes only the port and keeps the service address set in the constructor.
    link_.SetService(link_.ServiceAddress(), port);
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Posted instead of called, so startup runs from the event loop after the window is on screen;
    // several shows before it runs post several messages, and the started_ check lets only the
    // first one act.
    if (!started_)
        PostWindowMessage(this, WM_DEFERRED_START);
}

void MainWindow::DeferredStart() {
    if (started_)
        return;
    // Set first so a second deferred-start message returns at once.
    started_ = true;
    // The panes must exist before ApplyConsoleConf, whose hooks add detectors to and set grouping
    // on them.
    CreateChildWindows();
    ApplyConsoleConf();
    StartStartupWorker();
    RuleAgeTip();
    link_.ConnectLink();
    link_.ConnectAndRegister();
    StartIdleProcessing();
    // Detector commands start disabled; UpdateIdleState and the detector pane enable them later
    // from the link state and the selection.
    for (const char* name : DetectorCommandNames())
        (*actions_)[name]->setEnabled(false);
}

void MainWindow::CreateChildWindows() {
    // detector_ serves as the created flag; panes are made only once.
    if (detector_)
        return;
    alert_ = seams_.makeAlertPane();
    detector_ = seams_.makeDetectorPane();
    alertSub_ = mdi_->addSubWindow(alert_->Widget());
    detectorSub_ = mdi_->addSubWindow(detector_->Widget());
    for (QMdiSubWindow* sub : {alertSub_.data(), detectorSub_.data()}) {
        // With delete-on-close off, a sub-window that eventFilter lets close is hidden, not
        // destroyed, so alertSub_ and detectorSub_ stay valid for ToggleChild.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setWindowIcon(windowIcon());
        sub->installEventFilter(this);
        sub->show();
    }
    // The child windows' own short-cuts act while the focus is in them.
    alert_->Widget()->addActions(actions_->InScope(ShortcutScope::AlertWindow));
    detector_->Widget()->addActions(actions_->InScope(ShortcutScope::DetectorWindow));
    // The pane writes status texts through this callback; an index outside the panels is ignored
    // rather than used.
    alert_->AttachFrame(*actions_, [this](int panel, const QString& text) {
        if (panel >= 0 && panel < kStatusPanels)
            panels_[panel]->setText(text);
    });
    alert_->ConnectReports(*handlers_);
    detector_->ConnectReports(*handlers_);
    LayoutChildren();
    sideBar_->SelectSection(0);
    // Start-up grouping; a grouping saved in the console configuration replaces it through the
    // onGrouping hook in ApplyConsoleConf.
    alert_->SetGrouping(0);
}

void MainWindow::LayoutChildren() {
    if (!alertSub_ || !detectorSub_)
        return;
    // Hidden windows are passed as absent so ChildLayout can give their space to the visible one.
    const ChildLayout layout = ChildLayout::Compute(
        mdi_->viewport()->size(), !alertSub_->isHidden(), !detectorSub_->isHidden());
    alertSub_->setGeometry(layout.alert);
    detectorSub_->setGeometry(layout.detector);
    // The geometries Qt actually applied are recorded, not the requested ones, so
    // FollowAreaResize's equality test holds until the operator moves or resizes a child.
    laidOut_ = {alertSub_->geometry(), detectorSub_->geometry()};
}

void MainWindow::FollowAreaResize() {
    // Windows the operator has not moved since they were laid out follow the frame's size.
    if (alertSub_ && detectorSub_ && alertSub_->geometry() == laidOut_.first &&
        detectorSub_->geometry() == laidOut_.second)
        LayoutChildren();
}

// Reads the saved settings into settings_ and feeds saved detectors and grouping to the panes
// through the hooks as they are read.
void MainWindow::ApplyConsoleConf() {
    ConsoleConf::Hooks hooks;
    hooks.onDetector = [this](const SavedDetector& d) { detector_->AddDetector(d); };
    hooks.onGrouping = [this](int grouping) { alert_->SetGrouping(grouping); };
    ConsoleConf::Read(AppFile(appPath_, InstallPaths::kConsoleConf), settings_, hooks);
    static const char* const modes[] = {"ActUseIP", "ActGetMacName", "ActOPXBook"};
    (*actions_)[modes[settings_.enabledaddrbook]]->setChecked(true);
    alert_->SetAddressDisplay(settings_.enabledaddrbook);
    alert_->SetLimits(settings_.alertmsggroupcount, settings_.alertmsgcount);
}

void MainWindow::StartStartupWorker() {
    if (seams_.startupWorker)
        seams_.startupWorker();
    else
        WriteSystemLog(1, QStringLiteral("控制台启动运行"));
}

void MainWindow::RuleAgeTip() {
    // bistipsruleexpire is passed by reference to ShowTip, which clears it once the tip reports it
    // need not show again.
    if (!settings_.bistipsruleexpire)
        return;
    const std::optional<QDateTime> updated = seams_.ruleLibraryDate(appPath_);
    // No date means no tip; a valid date shows the tip only when RuleAgeTip::IsDue says it is old
    // enough against the current time.
    if (updated && RuleAgeTip::IsDue(*updated, QDateTime::currentDateTime()))
        ShowTip(RuleAgeTip::Text(), settings_.bistipsruleexpire);
}

void MainWindow::StartIdleProcessing() {
    if (idleConnected_)
        return;
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // aboutToBlock fires whenever the event loop is about to wait for events, so
        // UpdateIdleState runs after each batch of events is handled.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &MainWindow::UpdateIdleState);
        idleConnected_ = true;
    }
}

void MainWindow::UpdateIdleState() {
    // After RunCloseSteps the panes and link are shutting down, so command states are no longer
    // touched.
    if (closed_)
        return;
    const MainActions& a = *actions_;
    // 1. An empty status panel reads "ready".
    if (panels_[0]->text().isEmpty())
        panels_[0]->setText(QStringLiteral("就绪"));
    // 2. Connection commands follow the link; the detector commands need it.
    const bool linked = link_.IsConnected();
    // Restart is offered only while unlinked and disconnect only while linked, so exactly one of
    // the two is enabled.
    a["ActRestartnetwork"]->setEnabled(!linked);
    a["ActDisconnect"]->setEnabled(linked);
    a["ActAddAgent"]->setEnabled(linked);
    if (!linked)
        for (const char* name : DetectorCommandNames())
            a[name]->setEnabled(false);
    // 3. Details and filters need an alert row.
    const bool details = alert_ && alert_->HasDetailRow();
    a["actDetailMsg"]->setEnabled(details);
    for (const char* name : EventFilterCommandNames())
        a[name]->setEnabled(details);
    // 4. The show/hide commands are checked while their window shows.
    a["actAlertMsg"]->setChecked(alertSub_ && !alertSub_->isHidden());
    a["actAgent"]->setChecked(detectorSub_ && !detectorSub_->isHidden());
    // 5. The detector window sets its commands for its selection; the link rule of step 2
    // still holds over what it decides.
    if (detector_) {
        // The pane may enable detector commands for its selection, so the link rule is applied
        // again after it; otherwise an unlinked console could offer detector commands.
        detector_->UpdateActionStates(a);
        if (!linked)
            for (const char* name : DetectorCommandNames())
                a[name]->setEnabled(false);
    }
}

void MainWindow::BroadcastInfoRequest() {
    // One request to all detectors through the broadcast host, with no payload.
    link_.SendRequest(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo, nullptr);
}

void MainWindow::WriteSystemLog(int kind, const QString& text) {
    // The entry goes to the log store when one is open, and to the detector pane regardless,
    // topmost and stamped with the current console time.
    if (logStore_) {
        SysLogEntry entry;
        entry.danger = kind;
        entry.source = kSource;
        entry.user = seams_.rights->UserName();
        entry.message = text;
        logStore_->Write(entry);
    }
    if (detector_)
        detector_->AddSystemLogOnTop(FormatConsoleDateTime(QDateTime::currentDateTime()), text,
                                     kSource);
}

void MainWindow::OnCopyData(int kind, const QByteArray& bytes) {
    // Data that does not decode as a record is ignored without a message.
    const std::optional<CopyDataRecord> record = CopyDataRecord::Decode(kind, bytes);
    if (!record)
        return;
    switch (record->GetKind()) {
    case CopyDataRecord::Kind::DatabaseAndLinkChanged:
        // Both database cases do nothing when no log store was open before, so a console without a
        // store never opens one from this message.
        if (!logStore_)
            return;
        ReopenLogStore();
        RestartNetwork();
        break;
    case CopyDataRecord::Kind::AlertLimits:
        // Limits are stored in settings_ first, so they are saved at exit even when the alert pane
        // does not exist yet.
        settings_.alertmsggroupcount = record->GroupCount();
        settings_.alertmsgcount = record->AlertCount();
        settings_.agentclocksync = record->ClockSync();
        if (alert_) {
            alert_->SetLimits(settings_.alertmsggroupcount, settings_.alertmsgcount);
            alert_->Refresh();
        }
        break;
    case CopyDataRecord::Kind::BindAddress:
        bindText_ = QString::fromLatin1(record->AddressText());
        link_.SetBindAddress(record->Address());
        break;
    case CopyDataRecord::Kind::DatabaseChanged:
        if (!logStore_)
            return;
        ReopenLogStore();
        StartStartupWorker();
        break;
    }
}

void MainWindow::ReopenLogStore() {
    // The old store is released before the new one opens; if the open fails, system log lines
    // reach only the detector pane from then on.
    logStore_.reset();
    if (seams_.openLogStore)
        logStore_ = seams_.openLogStore(appPath_);
    if (!logStore_)
        MessageBox::Current().Show(Caption(),
                                   QStringLiteral("初使化系统数据库失败，停止记录系统日志"),
                                   MessageBox::Icon::Warning, MessageBox::Ok);
}

void MainWindow::RestartNetwork() {
    // The pane's system log is cleared and the startup worker (or the start log line) runs again,
    // as at first start.
    reconnector_->OperatorReconnect();
    if (detector_)
        detector_->ClearSystemLog();
    StartStartupWorker();
}

void MainWindow::RaiseWindow() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool MainWindow::event(QEvent* e) {
    // Window messages are consumed whether or not HandleWindowMessage knows their number.
    if (const WindowMessage* m = WindowMessage::From(e)) {
        HandleWindowMessage(*m);
        return true;
    }
    if (e->type() == QEvent::StatusTip) {
        // Status tips go to panel 0 instead of the status bar's temporary message, so the panel
        // layout stays in place.
        panels_[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

bool MainWindow::HandleWindowMessage(const WindowMessage& m) {
    const int n = m.Number();
    if (IsCommandMessage(n)) {
        emit commandMessage(m);
        return true;
    }
    switch (n) {
    case WM_DEFERRED_START:
        DeferredStart();
        return true;
    case WM_CREATE_PROGRESS:
        CreateProgressBar();
        return true;
    case WM_UNUSED_1129:
    case WM_UNUSED_1130:
        return true;
    case WM_INFO_CLOSED:
        // Marks the link's transfer as finished when the information box closes.
        link_.transferBusy = false;
        return true;
    case WM_INFO_OPENSTATE:
        waitingBoxOpen_ = m.First() != 0;
        return true;
    case WM_SESSION_BLINK:
        // The message's first value picks the picture: 1024 or any odd number gives the rest
        // picture 9, and any other even number gives 11. For example 4 gives 11, 5 gives 9 and
        // 1024 gives 9.
        SetSessionImage(m.First() == 1024 || (m.First() & 1) ? 9 : 11);
        return true;
    case WM_HIDE_CHILD:
        HideChild(int(m.First()));
        return true;
    default:
        return false;
    }
}

void MainWindow::CreateProgressBar() {
    // Made once; it sits inside panel 1 through a layout on that label and covers the label's
    // text.
    if (progress_)
        return;
    progress_ = new QProgressBar(panels_[1]);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    auto* layout = new QHBoxLayout(panels_[1]);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(progress_);
    progress_->show();
}

void MainWindow::SetSessionImage(int image) {
    sessionImage_ = image;
    if (sessionButton_) {
        sessionButton_->setIcon(SessionIcon(style(), image));
        sessionButton_->setProperty("imageIndex", image);
    }
}

void MainWindow::HideChild(int which) {
    // 0 is the alert window and 1 the detector window; any other number is ignored.
    QMdiSubWindow* sub = which == 0 ? alertSub_.data() : which == 1 ? detectorSub_.data() : nullptr;
    if (sub) {
        sub->hide();
        LayoutChildren(); // the other window takes the space
    }
}

void MainWindow::ToggleChild(QMdiSubWindow* sub) {
    if (!sub)
        return;
    if (sub->isHidden()) {
        // showNormal also undoes a minimised state, and activating the shown window brings it to
        // the front of the area.
        sub->showNormal();
        mdi_->setActiveSubWindow(sub);
    } else {
        sub->hide();
    }
    LayoutChildren(); // a hidden window leaves its space to the other
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // The layout is deferred to the event loop rather than done inside the filter, and only
    // windows still at their laid-out place follow.
    if (watched == mdi_ && e->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &MainWindow::FollowAreaResize);
    // The child windows' own close buttons only hide them.
    if (e->type() == QEvent::Close && !closed_) {
        // While the console is not closing, a child's close is refused and a hide is posted for
        // after this event returns; once closed_ is set, closes pass through.
        if (watched == alertSub_ || watched == detectorSub_) {
            e->ignore();
            PostWindowMessage(this, WM_HIDE_CHILD, {}, watched == alertSub_ ? 0 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::OnSideBarItem(int section, int item) {
    // A section and item with no effect are ignored.
    const SideBarEffect* effect = SideBarEffectOf(section, item);
    if (!effect)
        return;
    switch (effect->kind) {
    case SideBarEffect::DetectorPage:
        if (detector_)
            detector_->ShowPage(effect->value);
        break;
    case SideBarEffect::AlertGrouping:
        if (alert_)
            alert_->SetGrouping(effect->value);
        // The grouping is kept in the settings even without an alert pane, so it is saved at exit.
        settings_.alertgroupstate = effect->value;
        break;
    case SideBarEffect::AddressBook:
        if (!RefusedWhileWaiting() && alert_)
            alert_->EditAddressBook();
        break;
    }
    if (effect->tip == SideBarEffect::CustomViewTip) {
        ShowTip(TipTexts::ViewSwitch(), settings_.bistipscustomalertinfo);
        if (settings_.customwinfirstrun)
            RunCommand("ActCustomWin");
    } else if (effect->tip == SideBarEffect::IntranetViewTip) {
        ShowTip(TipTexts::ViewSwitch(), settings_.bistipslanalertinfo);
    }
}

void MainWindow::ShowTip(const QString& text, bool& setting) {
    // The flag is cleared only when the tip dialog returns true; it is then saved with the other
    // settings at exit.
    if (setting && seams_.showTip(this, text))
        setting = false;
}

void MainWindow::SetAddressDisplay(int mode) {
    // The mode is kept in the settings; it indexes the same three-entry table that
    // ApplyConsoleConf uses.
    settings_.enabledaddrbook = mode;
    if (alert_)
        alert_->SetAddressDisplay(mode);
}

void MainWindow::ToggleFrozen() {
    if (!alert_)
        return;
    // The check mark is set from the pane's state after the change, so it matches even if
    // SetFrozen did not flip it.
    alert_->SetFrozen(!alert_->IsFrozen());
    (*actions_)["actLockFrm"]->setChecked(alert_->IsFrozen());
}

void MainWindow::ClearAllLog() {
    const auto answer = MessageBox::Current().Show(
        InfoCaption(),
        QStringLiteral("确定清除当前控制台显示的日志信息吗？\r\n（仅仅是清除控制台上的显示，"
                       "不会影响岚镜日志数据库的记录）"),
        MessageBox::Icon::Information, MessageBox::Yes | MessageBox::No);
    if (answer == MessageBox::Answer::Yes && alert_)
        alert_->Clear();
}

bool MainWindow::RefusedWhileWaiting() const {
    // Only a wait already in progress in a nested event loop refuses; otherwise the command
    // proceeds.
    if (!EventLoopWait::InProgress())
        return false;
    // A notice the operator need not close first: the waiting command goes on meanwhile.
    MessageBox::Current().Notify(Caption(), kBusyText, MessageBox::Icon::Exclamation);
    return true;
}

void MainWindow::RunCommand(const char* name) {
    if (RefusedWhileWaiting())
        return;
    if (CommandAction* command = (*actions_)[name])
        emit command->approved();
}

// Looks in MainActions first, then in the menu items; a menu item that is not a CommandAction
// yields null.
CommandAction* MainWindow::Command(const QString& name) const {
    if (CommandAction* action = actions_->Get(name))
        return action;
    return qobject_cast<CommandAction*>(menuItems_.value(name));
}

bool MainWindow::StartCompanion(const QString& name) {
    if (seams_.startCompanion(appPath_, name))
        return true;
    // On failure the operator sees the resolved path, or the bare name when no path resolves.
    QString program = Launcher::CompanionPath(appPath_, name);
    if (program.isEmpty())
        program = name;
    MessageBox::Current().Show(Caption(),
                               QStringLiteral("无法启动程序 %1：程序不存在或不能运行。")
                                   .arg(QDir::toNativeSeparators(program)),
                               MessageBox::Icon::Exclamation, MessageBox::Ok);
    return false;
}

void MainWindow::OpenWebPage(const char* address) {
    seams_.openWebPage(QUrl(QString::fromLatin1(address)));
}

void MainWindow::ShowHelpTopic(int topic) {
    // Over a modal dialog the help belongs to that dialog, or the dialog would block it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = this;
    // A help window owned by another widget is deleted and made again under the current owner;
    // WA_DeleteOnClose clears help_ when the operator closes it.
    if (help_ && help_->parentWidget() != owner)
        delete help_.data();
    if (!help_) {
        help_ = new HelpWindow(HelpIndex::Load(appPath_), owner);
        help_->setAttribute(Qt::WA_DeleteOnClose);
        help_->CentreOver(this);
    }
    help_->ShowTopicOrIndex(topic, kHelpContext);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::ShowAbout() {
    AboutDialog about(SystemFacts::Gather(), this);
    about.exec();
}

QString MainWindow::StatusText(int panel) const {
    // panel must be a valid status panel index; it is not checked.
    return panels_[panel]->text();
}

// Exit.

bool MainWindow::CloseQuery() {
    // Checks run in order, and the first refusal ends the query: a pending wait, the closing
    // right, an open setup tool, then one of two questions.
    if (EventLoopWait::InProgress()) {
        MessageBox::Current().Notify(InfoCaption(), kExitWhileBusyText,
                                     MessageBox::Icon::Information);
        return false;
    }
    if (!RequireRight(*seams_.rights, QStringLiteral("关闭控制台")))
        return false;
    if (seams_.setupToolOpen && seams_.setupToolOpen()) {
        MessageBox::Current().Show(InfoCaption(), QStringLiteral("请关闭参数设置界面"),
                                   MessageBox::Icon::Information, MessageBox::Ok);
        return false;
    }
    // With saved detectors and the question enabled, the save dialog replaces the yes/no box; Save
    // sets issaveagentitem and any other choice but Cancel clears it.
    if (settings_.bisquerywinshowonexit && detector_ && !detector_->Detectors().isEmpty()) {
        bool dontAskAgain = false;
        const ExitQueryDialog::Choice choice = seams_.askSaveDetectors(this, dontAskAgain);
        // The don't-ask choice is kept even when the operator then cancels.
        if (dontAskAgain)
            settings_.bisquerywinshowonexit = false;
        if (choice == ExitQueryDialog::Choice::Cancel)
            return false;
        settings_.issaveagentitem = choice == ExitQueryDialog::Choice::Save;
        return true;
    }
    const auto answer = MessageBox::Current().Show(
        InfoCaption(),
        QStringLiteral(
            "确定退出控制台吗？\r\n退出控制台后所有的日志仍然在后台记录，日志数据不会丢失"),
        MessageBox::Icon::Information, MessageBox::Yes | MessageBox::No);
    return answer == MessageBox::Answer::Yes;
}

void MainWindow::RunCloseSteps() {
    if (closed_)
        return;
    // Set first, so a second call, idle updates and the child windows' close filter all stop at
    // once.
    closed_ = true;
    link_.transferBusy = false;
    // Written while the log store is still open; the store is released further down.
    WriteSystemLog(1, QStringLiteral("控制台退出运行"));
    emit closing();
    link_.StopInfoBroadcasts();
    QDir().mkpath(AppFile(appPath_, InstallPaths::kLog));
    seams_.parts->ReleaseAddressBook();
    link_.RequestShutdown();
    link_.Disconnect();
    if (help_)
        help_->close();
    if (alert_)
        settings_.alertgroupstate = alert_->Grouping();
    const QList<SavedDetector> detectors =
        detector_ ? detector_->Detectors() : QList<SavedDetector>();
    // The configuration is written after the grouping is read from the pane, so the saved file
    // holds the live grouping and detector list.
    ConsoleConf::Write(AppFile(appPath_, InstallPaths::kConsoleConf), settings_, detectors);
    seams_.parts->SaveEventFilters();
    seams_.parts->UnloadLogWriter();
    logStore_.reset();
    seams_.parts->SaveNameCache();
    // A positive pause runs a timed wait after all parts are released; zero or less skips it.
    if (seams_.exitPauseMs > 0)
        EventLoopWait::Pause(seams_.exitPauseMs);
}

void MainWindow::CloseWithoutQuestions() {
    // The steps set closed_, so the close that follows reaches closeEvent and is accepted without
    // questions.
    RunCloseSteps();
    close();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // After RunCloseSteps has run, every close is accepted; otherwise a refused query keeps the
    // window open and nothing is saved.
    if (!closed_) {
        if (!CloseQuery()) {
            e->ignore();
            return;
        }
        RunCloseSteps();
    }
    e->accept();
}

bool MainWindow::IsRunningUnderThisConsole(quint32 addressNet, int objectType) const {
    // False until the detector pane exists.
    return detector_ && detector_->IsRunningUnderThisConsole(addressNet, objectType);
}

void MainWindow::RequestLogSync(quint32 addressNet) {
    // The address is turned to host order and posted as a sync command, which HandleWindowMessage
    // re-emits as commandMessage for its owner.
    PostWindowMessage(this, WM_AGENT_SYNCLOG, {NetToHost(addressNet), ObjType::NetworkDetector, 0});
}

void MainWindow::ShowStatusText(const QString& text) {
    // Writes panel 0 directly; the next status tip or idle pass may replace it.
    panels_[0]->setText(text);
}

} // namespace lk
