#pragma once
#include "messaging/TOIHeader.h"
#include "messaging/ValueSplitter.h"

#include <QSet>

namespace lk {

class ConsoleRoutes;
class DetectorLink;

// The console's handlers for every message type it receives: they cut the bodies, match
// replies against the pending request and hand records to the windows.
class ConsoleHandlers {
public:
    ConsoleHandlers(DetectorLink& link, ConsoleRoutes& routes) : link_(link), routes_(routes) {}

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

private:
    DetectorLink& link_;
    ConsoleRoutes& routes_;
    BodyValues values_;
    QSet<quint32> clockSynced_; // addresses (network order) sent the clock this run
};

} // namespace lk
