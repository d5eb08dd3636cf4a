#pragma once
#include "messaging/Reports.h"

#include <QByteArray>
#include <QString>

namespace lk {

// Where the message handlers hand what they receive: the main window implements this by
// forwarding to the detector window, the alert window, the waiting box, the parameter dialogs
// and the transfer worker. Every default does nothing, so a window that does not exist yet
// simply receives nothing.
class ConsoleRoutes {
public:
    virtual ~ConsoleRoutes() = default;

    // Detector window.
    virtual bool HasDetectorWindow() const { return false; }
    virtual void OnStatus(const StatusReport&) {}
    virtual void OnSystemLog(const SystemLogReport&) {}
    virtual void OnStopNotice(const StopNotice&) {}
    virtual void OnTraffic(const TrafficReport&) {}
    virtual void OnInfo(const InfoReport&) {}
    // A row of this detector is the master console's and shows "正常".
    virtual bool IsRunningUnderThisConsole(quint32 /*addressNet*/, int /*objectType*/) const {
        return false;
    }
    virtual void SendClockSync(quint32 /*addressNet*/, int /*objectType*/) {}
    virtual void RequestLogSync(quint32 /*addressNet*/) {} // WM_AGENT_SYNCLOG

    // Alert window.
    virtual bool HasAlertWindow() const { return false; }
    virtual void OnAlert(const AlertMessage&) {}
    virtual void OnIntranetAlert(const AlertMessage&) {}

    // Replies to the pending request.
    virtual void OnTransferAcknowledged() {}
    virtual void OnBlockAcknowledged() {}
    virtual void OnParametersAccepted() {}         // tells an open parameter dialog (1128)
    virtual void ShowStatusText(const QString&) {} // status panel 0
    virtual bool IsWaitingBoxOpen() const { return false; }
    virtual void AddWaitingLine(const QString& /*text*/, int /*icon*/) {}
    virtual void CloseWaitingBox() {}
    virtual bool IsParameterDialogOpen() const { return false; }
    virtual int SelectedObjectType() const { return 0; }
    virtual void OpenParameterDialog(int /*objectType*/, const QByteArray& /*body*/) {}
    virtual void ShowSessionReply(bool /*succeeded*/) {}
    virtual void OnSessionData(const QByteArray& /*body*/) {}

    // Settings the handlers read.
    virtual bool ClockSyncEnabled() const { return false; }
};

} // namespace lk
