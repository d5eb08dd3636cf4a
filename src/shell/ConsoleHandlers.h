#pragma once
#include "messaging/Reports.h"
#include "messaging/TOIHeader.h"
#include "messaging/ValueSplitter.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

namespace lk {

class DetectorLink;

// What the message handlers ask of the console before they hand something on. Every default
// says no, so a console without windows receives nothing.
class ConsoleState {
public:
    virtual ~ConsoleState() = default;
    virtual bool HasDetectorWindow() const { return false; }
    virtual bool HasAlertWindow() const { return false; }
    virtual bool IsWaitingBoxOpen() const { return false; }
    virtual bool ClockSyncEnabled() const { return false; }
    // A row of this detector is the master console's and shows "正常".
    virtual bool IsRunningUnderThisConsole(quint32 /*addressNet*/, int /*objectType*/) const {
        return false;
    }
};

// The console's handlers for every message type it receives: they cut the bodies, match
// replies against the pending request and announce what arrived as typed signals, which the
// windows and commands connect to.
class ConsoleHandlers : public QObject {
    Q_OBJECT
public:
    ConsoleHandlers(DetectorLink& link, const ConsoleState& state, QObject* parent = nullptr)
        : QObject(parent), link_(link), state_(state) {}

    // Sets the default handler, empties the clock-synchronised set and registers the handlers
    // in their order. Throws the codec's exception on a duplicate registration.
    void Register();

    int OnSuccess(const TOIHeader& h);
    int OnFailure(const TOIHeader& h);
    int OnStatus(const TOIHeader& h);
    int OnAlert(const TOIHeader& h);
    int OnSystemLog(const TOIHeader& h);
    int OnInfo(const TOIHeader& h);
    int OnTraffic(const TOIHeader& h);
    int OnDisconnected(const TOIHeader& h);
    int OnParameters(const TOIHeader& h);
    int OnSessionData(const TOIHeader& h);
    int OnIgnored(const TOIHeader& h);

    // Sends the information request to every detector.
    void BroadcastInfoRequest();
    const QSet<quint32>& ClockSynchronised() const { return clockSynced_; }

signals:
    // Detector reports (only while the detector window exists).
    void statusReceived(const lk::StatusReport& report);
    void systemLogReceived(const lk::SystemLogReport& report);
    void stopNoticeReceived(const lk::StopNotice& notice);
    void trafficReceived(const lk::TrafficReport& report);
    void infoReceived(const lk::InfoReport& report);
    // A detector running under this console gets the console's clock once per connection.
    void clockSyncDue(quint32 addressNet, int objectType);
    // A network detector managed by this console reported itself: its log is to be synchronised.
    void logSyncDue(quint32 addressNet);

    // Alerts (only while the alert window exists).
    void alertReceived(const lk::AlertMessage& alert);
    void intranetAlertReceived(const lk::AlertMessage& alert);

    // Replies to the pending request.
    void registrationRefused(const QString& statusText);
    void transferAcknowledged();
    void blockAcknowledged();
    void parametersAccepted();
    // A detector refused new parameters while the waiting box shows.
    void parametersRefused(const QString& waitingLine);
    // A detector's parameter text, the answer to the request the waiting box shows.
    void parametersReceived(int objectType, const QByteArray& body);
    void sessionReplied(bool succeeded);
    void sessionDataReceived(const QByteArray& body);

private:
    DetectorLink& link_;
    const ConsoleState& state_;
    BodyValues values_;
    QSet<quint32> clockSynced_; // addresses (network order) sent the clock this run
};

} // namespace lk
