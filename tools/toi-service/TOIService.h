#pragma once
#include "common/Frame.h"
#include "common/PeerLink.h"
#include "toi-service/DetectorDirectory.h"
#include "toi-service/ReplyRoutes.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace lk::tools {

struct ServiceOptions {
    static constexpr quint16 kConsolePort = 50002;
    static constexpr quint16 kDetectorPort = 50003;

    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 consolePort = kConsolePort;
    quint16 detectorPort = kDetectorPort;
    bool refuseConsoles = false; // answer every console registration with a failure
    qint64 backlogBytes = PeerLink::kDefaultBacklogBytes;
    quint32 ownAddress = 0x7F000001; // sip of the service's own messages
};

struct ServiceStats {
    int consoles = 0;         // registered consoles
    int detectors = 0;        // registered (address, object type) pairs
    quint64 relayed = 0;      // frames passed on (one per receiving peer)
    quint64 malformed = 0;    // broken frames and undecodable headers
    quint64 oversized = 0;    // frames above the size limit
    quint64 droppedBytes = 0; // text that could never become a frame
    quint64 unroutable = 0;   // no registered receiver, or unknown reply
    quint64 unregistered = 0; // frames from peers that have not registered
    quint64 overBound = 0;    // peers disconnected for falling too far behind
};

// The TOI message service. Consoles connect to one port and register with type 8; detectors
// connect to a second port and register each (address, object type) they serve with type 8
// (sip = address, sobj = object type, body "platform:N"). The service relays console requests
// by (dip, dobj) — dobj 2 to the host channel at dip, 255.255.255.254 with dobj 10 to every
// detector connection — sends each reply back to the console whose request it answers, and
// every unsolicited report to all registered consoles.
class TOIService : public QObject {
    Q_OBJECT
public:
    explicit TOIService(ServiceOptions options = {}, QObject* parent = nullptr);
    ~TOIService() override;

    // Starts both listeners; on failure `error` says which.
    bool Listen(QString* error = nullptr);
    quint16 ConsolePort() const { return consoleServer_.serverPort(); }
    quint16 DetectorPort() const { return detectorServer_.serverPort(); }
    ServiceStats Stats() const;

private:
    struct Console {
        PeerLink* link = nullptr;
        bool registered = false;
        quint32 address = 0;
    };

    void AcceptConsoles();
    void AcceptDetectors();
    void OnConsoleFrame(PeerLink& link, const Frame& frame);
    void OnDetectorFrame(PeerLink& link, const Frame& frame);
    void OnConsoleClosed(PeerLink& link);
    void OnDetectorClosed(PeerLink& link);
    void RegisterConsole(PeerLink& link, const Frame& frame);
    void RegisterDetector(PeerLink& link, const Frame& frame);
    void RouteRequest(Console& console, const Frame& frame);
    void RouteReport(PeerLink& link, const Frame& frame);
    bool Deliver(PeerLink* link, const QByteArray& bytes);
    QList<std::pair<PeerLink*, quint32>> RegisteredConsoles() const;
    void ToAllConsoles(const QByteArray& bytes);
    void SendOwn(PeerLink* link, const TOIHeader& header, QByteArrayView body = {});
    void Count(const PeerLink& link);

    ServiceOptions options_;
    QTcpServer consoleServer_;
    QTcpServer detectorServer_;
    QHash<quint64, Console> consoles_;
    QHash<quint64, PeerLink*> detectors_;
    DetectorDirectory directory_;
    ReplyRoutes routes_;
    FrameEncoder encoder_;
    quint64 nextId_ = 1;
    quint32 counter_ = 0;
    ServiceStats stats_;
};

} // namespace lk::tools
