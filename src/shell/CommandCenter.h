#pragma once
#include <QByteArray>
#include <QString>

namespace lk {

class WindowMessage;

// The main window's commands that act on detectors, rules, filters and sessions, together
// with their waiting box, parameter dialogs and transfer worker. The main window checks the
// operator's rights, then hands the command over by its action name; it forwards the
// detector-command window messages and the replies the message handlers route to it.
// Every default does nothing: a command whose work is not there yet shows its caption and
// does nothing.
class CommandCenter {
public:
    virtual ~CommandCenter() = default;

    // An action or menu item by its object name (e.g. "ActStartAgent", "MenuClearSession").
    virtual void Run(const QString& /*name*/) {}
    // Window messages 1126-1128, 1131-1133, 1135-1137, 1152-1155, 1157 and 1158.
    virtual void OnWindowMessage(const WindowMessage& /*message*/) {}

    virtual void AddWaitingLine(const QString& /*text*/, int /*icon*/) {}
    virtual void CloseWaitingBox() {}
    virtual bool IsParameterDialogOpen() const { return false; }
    virtual void OpenParameterDialog(int /*objectType*/, const QByteArray& /*body*/) {}
    virtual void OnParametersAccepted() {}
    virtual void OnTransferAcknowledged() {}
    virtual void OnBlockAcknowledged() {}
    virtual void ShowSessionReply(bool /*succeeded*/) {}
    virtual void OnSessionData(const QByteArray& /*body*/) {}
    // The console is closing, its link still up: last requests to detectors go now.
    virtual void OnConsoleExit() {}
};

} // namespace lk
