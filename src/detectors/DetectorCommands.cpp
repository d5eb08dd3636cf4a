/*
 * Carries out the main window's detector commands on the detector the console holds as current,
 * turning each command into a request through DetectorConsole::SendRequest. It also serves
 * requests that arrive as window messages, and the parameter and session replies that
 * ConsoleHandlers forwards. Nothing reaches this class until Connect has wired the actions and
 * signals; every connection uses connections_ as its context, so all of them end with it. The
 * shared state is one waiting box, at most one parameter dialog at a time, a session dialog that
 * is created once and reused, the session recorder and the blinker. Commands that wait spin the
 * event loop while polling the DetectorTable, so status reports and replies keep arriving during
 * the wait.
 */
#include "detectors/DetectorCommands.h"

#include "detectors/ActivateDetectorDialog.h"
#include "detectors/DetectorConsole.h"
#include "detectors/DetectorParametersDialog.h"
#include "detectors/DetectorTable.h"
#include "detectors/EventGuard.h"
#include "detectors/IntranetParametersDialog.h"
#include "detectors/ParameterDialog.h"
#include "detectors/SessionButtonBlinker.h"
#include "detectors/SessionRecorder.h"
#include "detectors/SessionRecordingDialog.h"
#include "detectors/UpgradeChoice.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "messaging/StartTargets.h"
#include "platform/AppFile.h"
#include "platform/EventLoopWait.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "public/GbkText.h"
#include "shell/CommandAction.h"
#include "shell/ConsoleHandlers.h"
#include "shell/MainActions.h"
#include "shell/MainWindow.h"
#include "shell/WaitingBox.h"

#include <QAction>
#include <QFile>
#include <QUrl>

namespace lk {

namespace {
constexpr int kCommandDanger = 2;

} // namespace

// The table function may be empty or may return null; the calls in this file check for both before
// using a table.
DetectorCommands::DetectorCommands(DetectorConsole& console, std::function<DetectorTable*()> table)
    : console_(console), table_(std::move(table)), blinker_([this](qint64 step) {
          // Each blink step is posted to the main object as WM_SESSION_BLINK; nothing is posted
          // when the console has no main object.
          if (QObject* main = console_.MainObject())
              PostWindowMessage(main, WM_SESSION_BLINK, {}, step);
      }) {
    // The recorder sends its requests through SendSessionRequest and pauses through
    // EventLoopWait::Pause, so replies are handled between its steps.
    recorder_ = std::make_unique<SessionRecorder>(
        [this](int number, quint32 netAddress, const QByteArray& body) {
            SendSessionRequest(number, netAddress, body);
        },
        [](int ms) { EventLoopWait::Pause(ms); });
}

// The box and the session dialog are deleted only if they still exist; each QPointer is null once
// its object has been destroyed elsewhere.
DetectorCommands::~DetectorCommands() {
    if (box_)
        delete box_.data();
    if (tapeview_)
        delete tapeview_.data();
}

QString DetectorCommands::Caption(const char* action) const {
    // The system log names a command by its caption as the menus show it.
    const MainActions* actions = console_.Actions();
    const QAction* a = actions ? (*actions)[action] : nullptr;
    // Without the action list or the named action, the log gets the raw action name instead of the
    // menu hint.
    return a ? MainActions::HintOf(a->text()) : QString::fromLatin1(action);
}

void DetectorCommands::Connect(MainWindow& window) {
    // The commands that simply call a method of this class with no arguments.
    const std::pair<const char*, void (DetectorCommands::*)()> plain[] = {
        {"ActStartAgent", &DetectorCommands::StartDetector},
        {"ActStopAgent", &DetectorCommands::StopDetector},
        {"ActRestartAgent", &DetectorCommands::ReloadRules},
        {"ActAgcSet", &DetectorCommands::RequestParameters},
        {"ActRuleSet", &DetectorCommands::EditRules},
        {"ActComback", &DetectorCommands::RollBack},
        {"ActDeleteAgent", &DetectorCommands::DeleteDetector},
        {"ActAddAgent", &DetectorCommands::Activate},
    };
    const MainActions& actions = window.Actions();
    // Hands each handler to MainActions::OnApproved under the action's name, wrapped in
    // EventGuard::Run and tied to connections_.
    const auto on = [&](const char* name, auto run) {
        actions.OnApproved(name, &connections_, [run] { EventGuard::Run(run); });
    };
    for (const auto& [name, method] : plain)
        on(name, [this, method] { (this->*method)(); });
    const std::pair<const char*, DetectorRequest> sent[] = {
        {"ActRestartSrv", DetectorRequest::RebootHost},
        {"ActStopSrv", DetectorRequest::ShutdownHost},
    };
    // Host reboot and shutdown ask first. The caption is looked up when the command runs, so it
    // follows the menu text at that moment.
    for (const auto& [name, message] : sent)
        on(name,
           [this, name = name, message = message] { ConfirmAndSend(message, Caption(name)); });
    const std::pair<const char*, DetectorRequest> logged[] = {
        {"ActFlashAgentInfo", DetectorRequest::Refresh},
        {"ActAsynAgentLog", DetectorRequest::SyncLogs},
    };
    // Refresh and log synchronisation are sent without a question and always logged.
    for (const auto& [name, message] : logged)
        on(name, [this, name = name, message = message] { SendAndLog(message, Caption(name)); });
    // The session dialog opens for the address of the detector that is selected when the command
    // runs.
    on("ActTCPSession", [this] { OpenSessionDialog(Selected().ip); });

    QObject::connect(&window, &MainWindow::commandMessage, &connections_,
                     [this](const WindowMessage& m) { OnWindowMessage(m); });
    // Closing the main window stops the session recorder.
    QObject::connect(&window, &MainWindow::closing, &connections_, [this] { OnConsoleExit(); });
    ConsoleHandlers& reports = window.Reports();
    QObject::connect(&reports, &ConsoleHandlers::parametersAccepted, &connections_,
                     [this] { OnParametersAccepted(); });
    QObject::connect(&reports, &ConsoleHandlers::parametersRefused, &connections_,
                     [this](const QString& line) { AddWaitingLine(line, WaitingIcon::Warning); });
    // Of the report signals, only the parameter reply runs inside EventGuard::Run; it may open a
    // modal parameter dialog.
    QObject::connect(&reports, &ConsoleHandlers::parametersReceived, &connections_,
                     [this](int objectType, const QByteArray& body) {
                         EventGuard::Run([&] { OnParametersReceived(objectType, body); });
                     });
    QObject::connect(&reports, &ConsoleHandlers::sessionReplied, &connections_,
                     [this](bool succeeded) { ShowSessionReply(succeeded); });
    QObject::connect(&reports, &ConsoleHandlers::sessionDataReceived, &connections_,
                     [this](const QByteArray& body) { OnSessionData(body); });
}

void DetectorCommands::OnWindowMessage(const WindowMessage& m) {
    EventGuard::Run([&] { HandleWindowMessage(m); });
}

// A number found in the table becomes a Send to the key the message carries. The few other numbers
// are handled in the switch, and every remaining number is ignored.
void DetectorCommands::HandleWindowMessage(const WindowMessage& m) {
    // The requests that come as window messages: queued by the detector window (a start after
    // activation), asked for by the main window (log synchronisation) or from outside.
    static const std::pair<int, DetectorRequest> requests[] = {
        {WM_AGENT_GETCONFIG, DetectorRequest::GetParameters},
        {WM_AGENT_START, DetectorRequest::Start},
        {WM_AGENT_STOP, DetectorRequest::Stop},
        {WM_AGENT_RESTART, DetectorRequest::ReloadRules},
        {WM_AGENT_REFRESH, DetectorRequest::Refresh},
        {WM_AGENT_REBOOTHOST, DetectorRequest::RebootHost},
        {WM_AGENT_SHUTDOWNHOST, DetectorRequest::ShutdownHost},
        {WM_AGENT_SYNCLOG, DetectorRequest::SyncLogs},
    };
    const WindowMessageKey& k = m.Key();
    for (const auto& [number, request] : requests) {
        if (m.Number() == number) {
            Send(request, FromMessageKey(k));
            return;
        }
    }
    switch (m.Number()) {
    case WM_AGENT_RUNCMD:
        // A run-command payload is converted to GBK and goes to the host's IdsChannel object
        // rather than to the detector's own type.
        console_.SendRequest(k.address, ObjType::IdsChannel, TOIType::RunCommand,
                             ToGbk(m.Payload().toString()));
        break;
    case WM_AGENT_SETCONFIG:
        SendParameters(FromMessageKey(k), m.Payload().toByteArray());
        break;
    case WM_SESSION_START:
    case WM_SESSION_STOP:
        // A session message carries the detector's network-order address as its second value and
        // the request body as its payload.
        SendSessionRequest(m.Number(), quint32(m.Second()), m.Payload().toByteArray());
        break;
    default: // rule upgrade, roll-back and parameters belong to their own commands
        break;
    }
}

// Every request goes to the detector's host, converted to host byte order. Requests about the host
// itself, and starting a program, are addressed to its IdsChannel object; the rest go to the
// detector's own object type.
void DetectorCommands::Send(DetectorRequest request, const DetectorKey& key) {
    const quint32 host = NetToHost(key.ip);
    const QByteArray none;
    switch (request) {
    case DetectorRequest::GetParameters: {
        // A parameter request reuses a visible waiting box, or opens a new one with the stop
        // caption. It also sets the key as the current detector, which OnParametersReceived later
        // compares against the reply.
        WaitingBox* box = OpenBox();
        if (!box) {
            box = ShowWaitingBox();
            box->SetButtonCaption(MessageCatalog::Message(27)); // "停止"
        }
        box->AddLine(MessageCatalog::Message(8), WaitingIcon::Information); // "等待探测器响应..."
        console_.SetCurrentDetector(key);
        console_.SendRequest(host, key.objectType, TOIType::GetParameters, none);
        break;
    }
    case DetectorRequest::Start:
        // The start target is built from the low byte of the platform and the object type.
        console_.SendRequest(host, ObjType::IdsChannel, TOIType::StartProgram,
                             StartTarget(key.platform & 0xFF, key.objectType));
        break;
    case DetectorRequest::Stop:
        console_.SendRequest(host, key.objectType, TOIType::StopProgram, none);
        break;
    case DetectorRequest::ReloadRules:
        // Reloading rules sends StartProgram to the detector's own object with an empty body,
        // unlike Start.
        console_.SendRequest(host, key.objectType, TOIType::StartProgram, none);
        break;
    case DetectorRequest::Refresh:
        console_.SendRequest(host, key.objectType, TOIType::GetInfo, none);
        break;
    case DetectorRequest::RebootHost:
        console_.SendRequest(host, ObjType::IdsChannel, TOIType::RestartHost, none);
        break;
    case DetectorRequest::ShutdownHost:
        console_.SendRequest(host, ObjType::IdsChannel, TOIType::ShutdownHost, none);
        break;
    case DetectorRequest::SyncLogs:
        console_.SendRequest(host, ObjType::IdsChannel, TOIType::SyncLogs, none);
        break;
    }
}

void DetectorCommands::SendSessionRequest(int windowMessage, quint32 netAddress,
                                          const QByteArray& body) {
    console_.SendRequest(NetToHost(netAddress), ObjType::NetworkDetector, TOIType::SessionRequest,
                         body);
    // Any message other than WM_SESSION_START marks the pending request as a clearing.
    console_.SetPendingKind(windowMessage == WM_SESSION_START ? PendingRequest::SessionRecording
                                                              : PendingRequest::SessionClearing);
}

SessionRecordingDialog* DetectorCommands::SessionDialog() {
    // The dialog is created on first use with the recorder and reused afterwards; once it is
    // destroyed the QPointer is null and the next call makes a new one.
    if (!tapeview_)
        tapeview_ = new SessionRecordingDialog(*recorder_, console_, console_.DialogParent());
    return tapeview_;
}

void DetectorCommands::OpenSessionDialog(quint32 netAddress) {
    SessionRecordingDialog* dialog = SessionDialog();
    dialog->SetTarget(netAddress);
    dialog->exec();
}

void DetectorCommands::ShowSessionReply(bool succeeded) {
    // Only the start request is answered with a box; it belongs to the session dialog.
    MessageBox::Current().Show(
        QString::fromUtf8(MessageCatalog::kCaption), MessageCatalog::Message(succeeded ? 56 : 55),
        succeeded ? MessageBox::Icon::Information : MessageBox::Icon::Warning, MessageBox::Ok);
}

void DetectorCommands::OnSessionData(const QByteArray& /*body*/) {
    // The body is never read; incoming data only starts the blinker, and only while sessionRefresh
    // is set.
    if (sessionRefresh)
        blinker_.Start();
}

void DetectorCommands::SendParameters(const DetectorKey& key, const QByteArray& text) {
    // A text the encoder cannot take is reported by the link and never sent.
    console_.SendRequest(NetToHost(key.ip), key.objectType, TOIType::SetParameters, text);
    // The parameter request is marked pending after it has been handed to the console.
    console_.SetPendingKind(PendingRequest::Parameters);
}

ParameterDialog* DetectorCommands::OpenParameterDialogWindow() const {
    return parameterDialog_;
}

bool DetectorCommands::IsParameterDialogOpen() const {
    return !parameterDialog_.isNull();
}

void DetectorCommands::OnParametersReceived(int objectType, const QByteArray& body) {
    CloseWaitingBox();
    // The waiting box closes on every parameter reply. The dialog opens only when none is open,
    // the reply's object type equals the selected detector's, and that type is a network or
    // intranet detector.
    if (!IsParameterDialogOpen() && Selected().objectType == objectType &&
        (objectType == ObjType::NetworkDetector || objectType == ObjType::IntranetDetector))
        OpenParameterDialog(objectType, body);
}

void DetectorCommands::OpenParameterDialog(int objectType, const QByteArray& body) {
    if (parameterDialog_)
        return; // one parameter dialog at a time
    QWidget* parent = console_.DialogParent();
    // Any other object type leaves the pointer empty, and nothing opens.
    if (objectType == ObjType::NetworkDetector)
        parameterDialog_ = new DetectorParametersDialog(*this, console_, parent);
    else if (objectType == ObjType::IntranetDetector)
        parameterDialog_ = new IntranetParametersDialog(*this, console_, parent);
    if (!parameterDialog_)
        return;
    // The local QPointer turns null if the dialog is destroyed while loading or during exec, so
    // neither exec nor delete touches a destroyed object.
    const QPointer<ParameterDialog> dialog = parameterDialog_;
    dialog->LoadText(body);
    if (dialog)
        dialog->exec();
    if (dialog)
        delete dialog.data();
    // Cleared in every case so that the next reply can open a new dialog.
    parameterDialog_.clear();
}

void DetectorCommands::OnParametersAccepted() {
    // Told after the reply's handler has returned, so the restart's waits run from the event
    // loop like every other command's.
    const QPointer<ParameterDialog> dialog = parameterDialog_;
    // The QPointer is checked again when the queued call runs, because the dialog may have closed
    // in between.
    if (dialog)
        QMetaObject::invokeMethod(
            dialog.data(),
            [dialog] {
                if (dialog)
                    dialog->OnApplied();
            },
            Qt::QueuedConnection);
}

void DetectorCommands::OnConsoleExit() {
    recorder_->Stop();
}

void DetectorCommands::AddWaitingLine(const QString& text, WaitingIcon icon) {
    if (WaitingBox* box = OpenBox())
        box->AddLine(text, icon);
}

void DetectorCommands::CloseWaitingBox() {
    // Only closes the box; OpenBox then stops returning it because it is no longer visible.
    if (WaitingBox* box = OpenBox())
        box->close();
}

WaitingBox* DetectorCommands::ShowWaitingBox() {
    // A new box is made only when no box is visible; a hidden box is replaced, never shown again.
    if (!OpenBox()) {
        box_ = new WaitingBox(console_.MainObject(), console_.DialogParent());
        box_->show();
    }
    return box_;
}

WaitingBox* DetectorCommands::OpenBox() const {
    // A closed box is on its way out (it frees itself) and is not reused.
    return box_ && box_->isVisible() ? box_.data() : nullptr;
}

DetectorKey DetectorCommands::Selected() const {
    // The selection is whatever the console holds as its current detector, which a GetParameters
    // request also sets.
    return console_.CurrentDetector();
}

QString DetectorCommands::DetectorText(const DetectorKey& key) const {
    return DottedFromNet(key.ip) + QStringLiteral("的") +
           MessageCatalog::ObjectTypeName(key.objectType);
}

bool DetectorCommands::Confirm(const QString& text) const {
    // Any answer other than Yes counts as a refusal.
    return MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption), text,
                                      MessageBox::Icon::Warning,
                                      MessageBox::Yes | MessageBox::No) == MessageBox::Answer::Yes;
}

bool DetectorCommands::IsDetectorRunning(const DetectorKey& key) const {
    // False when no table function is set or it yields no table.
    const DetectorTable* table = table_ ? table_() : nullptr;
    return table && table->IsDetectorRunning(key);
}

bool DetectorCommands::WaitForStatus(const DetectorKey& key, bool running) {
    EventLoopWait wait([this, &key, running] {
        const DetectorTable* table = Table();
        return table && table->IsDetectorRunning(key) == running;
    });
    wait.PollEvery(waitSleepMs);
    // Checks every waitSleepMs and gives up after waitChecks times waitSleepMs milliseconds; for
    // instance, 50 checks of 100 ms would allow five seconds.
    return wait.Run(waitChecks * waitSleepMs) == EventLoopWait::Outcome::Reached;
}

// The key is read once, before sending, so the wait follows that detector even if the selection
// changes meanwhile. The box is held by a QPointer because Pause and the wait spin the event loop,
// where the box can be closed and freed. Success adds texts.done, switches the caption to 完成 and,
// if asked, logs texts.opening; a time-out only enables the exit button and adds texts.timeout.
void DetectorCommands::RunWaitingCommand(DetectorRequest request, const WaitTexts& texts,
                                         bool wantRunning, int pauseMs, bool logOnSuccess) {
    const DetectorKey key = Selected();
    const QPointer<WaitingBox> box = ShowWaitingBox();
    box->SetButtonCaption(QStringLiteral("退出"));
    box->SetButtonEnabled(false);
    box->AddLine(texts.opening, WaitingIcon::Warning);
    Send(request, key);
    if (pauseMs > 0)
        EventLoopWait::Pause(pauseMs);
    const bool reached = WaitForStatus(key, wantRunning);
    if (reached) {
        if (box) {
            box->AddLine(texts.done, WaitingIcon::Information);
            box->SetButtonEnabled(true);
            box->SetButtonCaption(QStringLiteral("完成"));
        }
        if (logOnSuccess)
            console_.WriteSystemLog(kCommandDanger, texts.opening);
    } else if (box) {
        box->SetButtonEnabled(true);
        box->AddLine(texts.timeout, WaitingIcon::Warning);
    }
}

void DetectorCommands::StartDetector() {
    const DetectorKey key = Selected();
    // Waits until the row shows the detector running; the start is logged only on success.
    RunWaitingCommand(DetectorRequest::Start,
                      {QStringLiteral("启动") + DetectorText(key),
                       DetectorText(key) + QStringLiteral("启动运行"),
                       QStringLiteral("启动探测器运行超时，请稍后再试")},
                      true, 0, true);
}

void DetectorCommands::StopDetector() {
    const DetectorKey key = Selected();
    // Waits until the row no longer shows the detector running; the stop is logged only on
    // success.
    RunWaitingCommand(DetectorRequest::Stop,
                      {QStringLiteral("停止") + DetectorText(key),
                       DetectorText(key) + QStringLiteral("停止运行"),
                       QStringLiteral("停止探测器运行超时，请稍后再试")},
                      false, 0, true);
}

void DetectorCommands::ReloadRules() {
    const DetectorKey key = Selected();
    const QString detector = DottedFromNet(key.ip) + MessageCatalog::ObjectTypeName(key.objectType);
    // After the reload request, the first status check waits reloadPauseMs; the wait then expects
    // the detector to be running.
    RunWaitingCommand(DetectorRequest::ReloadRules,
                      {QStringLiteral("重新加载") + detector + QStringLiteral("的规则库"),
                       detector + QStringLiteral("的规则库重新加载"),
                       QStringLiteral("加载探测器规则运行超时，请稍后再试")},
                      true, reloadPauseMs, true);
}

void DetectorCommands::ConfirmAndSend(DetectorRequest request, const QString& caption) {
    // The question names the detector whose server is meant.
    const DetectorKey key = Selected();
    // Only ShutdownHost takes the shut-down verb; RebootHost and any other request get the restart
    // verb.
    const QString verb = request == DetectorRequest::ShutdownHost ? QStringLiteral("关闭")
                                                                  : QStringLiteral("重新启动");
    if (Confirm(verb + DetectorText(key) + QStringLiteral("所在的服务器，") +
                MessageCatalog::Message(20))) // "确认执行该操作?"
        Send(request, key);
    console_.WriteSystemLog(kCommandDanger, caption);
}

void DetectorCommands::SendAndLog(DetectorRequest request, const QString& caption) {
    Send(request, Selected());
    console_.WriteSystemLog(kCommandDanger, caption);
}

void DetectorCommands::RequestParameters() {
    // The parameters arrive later through OnParametersReceived, which opens the dialog.
    SendAndLog(DetectorRequest::GetParameters, Caption("ActAgcSet"));
}

void DetectorCommands::EditRules() {
    const DetectorKey key = Selected();
    const QString address = DottedFromNet(key.ip);
    // Network detectors get the rule upgrade through the main window, marked as asked for by the
    // operator. Firewall adapters and scanners open HTTPS pages at the detector's address. Any
    // other type opens nothing, but the command is still logged.
    if (key.objectType == ObjType::NetworkDetector)
        console_.PostToMain(WM_AGENT_RULEUPGRADE, key, qint64(UpgradeAsker::Operator));
    else if (key.objectType == ObjType::FirewallAdapter)
        console_.OpenWebPage(
            QUrl(QStringLiteral("https://") + address + QStringLiteral("/jump.html")));
    else if (key.objectType == ObjType::Scanner)
        console_.OpenWebPage(QUrl(QStringLiteral("https://") + address));
    console_.WriteSystemLog(kCommandDanger, Caption("ActRuleSet"));
}

void DetectorCommands::RollBack() {
    // A refusal leaves everything as it was.
    if (!Confirm(MessageCatalog::Message(20)))
        return;
    console_.SendToMain(WM_AGENT_ROLLBACK, Selected());
    // Right after the request is handed to the main window, the roll-back log is removed and the
    // roll-back action is disabled.
    QFile::remove(AppFile(console_.AppPath(), InstallPaths::kRollbackLog));
    if (const MainActions* actions = console_.Actions())
        if (QAction* a = (*actions)["ActComback"])
            a->setEnabled(false);
}

void DetectorCommands::DeleteDetector() {
    if (Confirm(MessageCatalog::Message(52))) // "确定删除该探测器?"
        if (DetectorTable* table = table_ ? table_() : nullptr)
            table->RemoveSelectedRow();
    console_.WriteSystemLog(kCommandDanger, Caption("ActDeleteAgent"));
}

void DetectorCommands::Activate() {
    DetectorTable* table = table_ ? table_() : nullptr;
    // Without a table the command does nothing.
    if (!table)
        return;
    // The dialog lives on the stack and exec blocks until it is closed; several detectors can be
    // added in one opening.
    ActivateDetectorDialog dialog(*table, console_, console_.DialogParent());
    dialog.exec();
}

} // namespace lk
