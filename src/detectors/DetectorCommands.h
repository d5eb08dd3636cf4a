#pragma once
#include "detectors/DetectorKey.h"
#include "detectors/SessionButtonBlinker.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace lk {

enum class WaitingIcon;

// A request the detector commands send a detector (or its host's channel).
enum class DetectorRequest {
    GetParameters, // with the waiting box, which the parameter text closes
    Start,
    Stop,
    ReloadRules,
    Refresh,
    RebootHost,
    ShutdownHost,
    SyncLogs,
};

class DetectorConsole;
class DetectorTable;
class MainWindow;
class WindowMessage;
class ParameterDialog;
class SessionRecorder;
class WaitingBox;
class SessionRecordingDialog;

// The main window's detector commands: the confirmations, the window messages the commands
// send the main window and the TOI messages those turn into, the waiting box and the waits
// for a detector's state, and the system log entries.
class DetectorCommands {
public:
    static constexpr int kWaitChecks = 802;
    static constexpr int kWaitSleepMs = 10;
    static constexpr int kReloadPauseMs = 3000;
    static constexpr int kActivationHelpTopic = 101;

    // `table` gives the detector window's table once it exists (nullptr before).
    DetectorCommands(DetectorConsole& console, std::function<DetectorTable*()> table);
    ~DetectorCommands();
    DetectorCommands(const DetectorCommands&) = delete;
    DetectorCommands& operator=(const DetectorCommands&) = delete;

    // Connects the commands to the main window: its approved detector commands, its command
    // window messages, its close steps and the replies its message handlers announce.
    void Connect(MainWindow& window);

    void OnWindowMessage(const WindowMessage& message);
    void AddWaitingLine(const QString& text, WaitingIcon icon);
    void CloseWaitingBox();
    void ShowSessionReply(bool succeeded);
    void OnSessionData(const QByteArray& body);
    void OnConsoleExit();
    bool IsParameterDialogOpen() const;
    // The parameter text the waiting box waited for: the box closes, and the dialog opens when
    // none is open and the text is the selected detector's (network or intranet).
    void OnParametersReceived(int objectType, const QByteArray& body);
    void OpenParameterDialog(int objectType, const QByteArray& body);
    void OnParametersAccepted();

    // The waiting box, opened if none is.
    WaitingBox* ShowWaitingBox();
    WaitingBox* OpenBox() const;

    // Waits until the table shows the detector (not) running: true when it got there, false
    // after `waitChecks` looks `waitSleepMs` apart. Events keep flowing meanwhile.
    bool WaitForStatus(const DetectorKey& key, bool running);
    // The detector's row shows it running (false before the table exists).
    bool IsDetectorRunning(const DetectorKey& key) const;

    // The waits, shorter in tests.
    int waitChecks = kWaitChecks;
    int waitSleepMs = kWaitSleepMs;
    int reloadPauseMs = kReloadPauseMs;
    // The restart after new parameters: each wait for a detector, and the pause between
    // stopping and starting.
    int parameterWaitMs = 8000;
    int parameterPauseMs = 4000;

    // The detector window's table (nullptr before it exists).
    DetectorTable* Table() const { return table_ ? table_() : nullptr; }
    // The one parameter dialog, while it is open.
    ParameterDialog* OpenParameterDialogWindow() const;
    // Sends a detector its new parameter text.
    void SendParameters(const DetectorKey& key, const QByteArray& text);
    // Sends the detector `key` a request.
    void Send(DetectorRequest request, const DetectorKey& key);

    // The commands one by one (the main window has checked the rights).
    void StartDetector();
    void StopDetector();
    void ReloadRules();
    // Restart or shutdown of the selected detector's server, after a question naming it.
    void ConfirmAndSend(DetectorRequest request, const QString& caption);
    void SendAndLog(DetectorRequest request, const QString& caption);
    void RequestParameters();
    void EditRules();
    void RollBack();
    void DeleteDetector();
    void Activate();

    // TCP session recording: the request dialog for a detector (network order), the request
    // a session window message stands for, and the recording's state.
    void OpenSessionDialog(quint32 netAddress);
    void SendSessionRequest(int windowMessage, quint32 netAddress, const QByteArray& body);
    SessionRecorder& Recorder() { return *recorder_; }
    SessionRecordingDialog* SessionDialog();
    // Session data makes the session button blink (when set).
    bool sessionRefresh = true;
    SessionButtonBlinker& Blinker() { return blinker_; }

private:
    struct WaitTexts {
        QString opening;
        QString done;
        QString timeout;
    };
    void HandleWindowMessage(const WindowMessage& message);
    void RunWaitingCommand(DetectorRequest request, const WaitTexts& texts, bool wantRunning,
                           int pauseMs, bool logOnSuccess);
    DetectorKey Selected() const;
    QString Caption(const char* action) const;
    QString DetectorText(const DetectorKey& key) const;
    bool Confirm(const QString& text) const;

    DetectorConsole& console_;
    std::function<DetectorTable*()> table_;
    QPointer<WaitingBox> box_;
    std::unique_ptr<SessionRecorder> recorder_;
    QPointer<SessionRecordingDialog> tapeview_;
    QPointer<ParameterDialog> parameterDialog_;
    SessionButtonBlinker blinker_;
    QObject connections_; // ends the connections to the main window with the commands
};

} // namespace lk
