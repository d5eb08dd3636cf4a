/*
 * Relays TOI frames between console and detector TCP connections, each wrapped in a PeerLink whose
 * id comes from one counter shared by both kinds. Console frames pass through RouteRequest, which
 * finds detector connections in directory_ and records the asker in routes_. Detector frames pass
 * through RouteReport, which uses routes_ to return replies and fans other reports out to
 * registered consoles. When a link closes, its counters go into stats_, its routes and directory
 * entries are dropped, and each lost detector is announced to every console.
 */
#include "toi-service/TOIService.h"

#include "common/Ipv4.h"
#include "common/ToolLog.h"
#include "messaging/ConsoleErrors.h"
#include "messaging/MessageTypes.h"
#include "messaging/ValueSplitter.h"

#include <QTcpSocket>

namespace lk::tools {

namespace {
QString Describe(const TOIHeader& h) {
    return QStringLiteral("type %1 msgid %2 %3/%4 -> %5/%6")
        .arg(h.type)
        .arg(h.msgid)
        .arg(Dotted(h.sip))
        .arg(h.sobj)
        .arg(Dotted(h.dip))
        .arg(h.dobj);
}

// These answer a single request, so RouteReport never broadcasts them; an unmatched one is counted
// as unroutable.
bool IsReply(quint32 type) {
    return type == TOIType::Success || type == TOIType::Failure || type == TOIType::Parameters;
}
} // namespace

TOIService::TOIService(ServiceOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    connect(&consoleServer_, &QTcpServer::newConnection, this, &TOIService::AcceptConsoles);
    connect(&detectorServer_, &QTcpServer::newConnection, this, &TOIService::AcceptDetectors);
}

// Links are created with this service as parent and outlive its members; clearing onClosed keeps a
// closing link from calling handlers on a service that is being torn down.
TOIService::~TOIService() {
    for (auto& c : consoles_)
        c.link->onClosed = nullptr;
    for (PeerLink* d : detectors_)
        d->onClosed = nullptr;
}

// A failed detector listen closes the console server again, so Listen leaves either both ports
// open or neither.
bool TOIService::Listen(QString* error) {
    if (!consoleServer_.listen(options_.listenAddress, options_.consolePort)) {
        if (error)
            *error = QStringLiteral("console port %1: %2")
                         .arg(options_.consolePort)
                         .arg(consoleServer_.errorString());
        return false;
    }
    if (!detectorServer_.listen(options_.listenAddress, options_.detectorPort)) {
        if (error)
            *error = QStringLiteral("detector port %1: %2")
                         .arg(options_.detectorPort)
                         .arg(detectorServer_.errorString());
        consoleServer_.close();
        return false;
    }
    return true;
}

// stats_ holds the counters of links already closed (via Count), and open links are added live, so
// each link is counted exactly once; consoles counts only registered ones.
ServiceStats TOIService::Stats() const {
    ServiceStats s = stats_;
    auto add = [&s](const PeerLink* l) {
        s.malformed += l->Scanner().Malformed() + l->Undecodable();
        s.oversized += l->Scanner().Oversized();
        s.droppedBytes += l->Scanner().DroppedBytes();
    };
    for (const Console& c : consoles_) {
        add(c.link);
        s.consoles += c.registered ? 1 : 0;
    }
    for (const PeerLink* d : detectors_)
        add(d);
    s.detectors = directory_.DetectorCount();
    return s;
}

// Counters of a link that is going away are kept in the totals.
void TOIService::Count(const PeerLink& link) {
    stats_.malformed += link.Scanner().Malformed() + link.Undecodable();
    stats_.oversized += link.Scanner().Oversized();
    stats_.droppedBytes += link.Scanner().DroppedBytes();
    if (link.OverBound()) {
        ++stats_.overBound;
        ToolLog::Line(QStringLiteral("peer %1 (%2) fell %3 bytes behind: disconnected")
                          .arg(link.Id())
                          .arg(link.PeerName())
                          .arg(link.Backlog()));
    }
}

void TOIService::AcceptConsoles() {
    while (QTcpSocket* socket = consoleServer_.nextPendingConnection()) {
        // Consoles and detectors take ids from the same nextId_, so a console id kept in a route
        // never equals a detector connection id.
        auto* link = new PeerLink(socket, nextId_++, options_.backlogBytes, this);
        // A console stays unregistered, and its requests are dropped, until it sends a Register
        // frame.
        consoles_.insert(link->Id(), Console{link, false, 0});
        link->onFrame = [this](PeerLink& l, const Frame& f) { OnConsoleFrame(l, f); };
        link->onClosed = [this](PeerLink& l) { OnConsoleClosed(l); };
        ToolLog::Line(
            QStringLiteral("console %1 connected from %2").arg(link->Id()).arg(link->PeerName()));
    }
}

void TOIService::AcceptDetectors() {
    while (QTcpSocket* socket = detectorServer_.nextPendingConnection()) {
        auto* link = new PeerLink(socket, nextId_++, options_.backlogBytes, this);
        detectors_.insert(link->Id(), link);
        link->onFrame = [this](PeerLink& l, const Frame& f) { OnDetectorFrame(l, f); };
        link->onClosed = [this](PeerLink& l) { OnDetectorClosed(l); };
        ToolLog::Line(
            QStringLiteral("detector connection %1 from %2").arg(link->Id()).arg(link->PeerName()));
    }
}

// relayed counts only successful sends; a null link, which detectors_.value returns for an unknown
// id, simply fails.
bool TOIService::Deliver(PeerLink* link, const QByteArray& bytes) {
    if (!link || !link->Send(bytes))
        return false;
    ++stats_.relayed;
    return true;
}

// Collected first: a console over its bound is closed (and removed) while sending to it.
QList<std::pair<PeerLink*, quint32>> TOIService::RegisteredConsoles() const {
    QList<std::pair<PeerLink*, quint32>> list;
    for (const Console& c : consoles_)
        if (c.registered)
            list.append({c.link, c.address});
    return list;
}

void TOIService::ToAllConsoles(const QByteArray& bytes) {
    for (const auto& [link, address] : RegisteredConsoles())
        Deliver(link, bytes);
}

void TOIService::SendOwn(PeerLink* link, const TOIHeader& header, QByteArrayView body) {
    link->Send(encoder_.Encode(header, body));
}

void TOIService::OnConsoleFrame(PeerLink& link, const Frame& frame) {
    auto it = consoles_.find(link.Id());
    // A frame may still arrive from a link that is no longer open or no longer listed; it is
    // ignored.
    if (it == consoles_.end() || !link.IsOpen())
        return;
    ToolLog::Detail(QStringLiteral("console %1: %2").arg(link.Id()).arg(Describe(frame.header)));
    if (frame.header.type == TOIType::Register)
        return RegisterConsole(link, frame);
    if (!it->registered) {
        ++stats_.unregistered;
        return;
    }
    RouteRequest(*it, frame);
}

void TOIService::RegisterConsole(PeerLink& link, const Frame& frame) {
    const bool accept = !options_.refuseConsoles;
    Console& console = consoles_[link.Id()];
    console.registered = accept;
    console.address = frame.header.sip;
    ToolLog::Line(QStringLiteral("console %1 (%2) %3")
                      .arg(link.Id())
                      .arg(Dotted(frame.header.sip))
                      .arg(accept ? "registered" : "refused"));
    SendOwn(&link, ReplyHeader(frame.header, accept ? TOIType::Success : TOIType::Failure,
                               options_.ownAddress, ObjType::IdsChannel));
}

void TOIService::RouteRequest(Console& console, const Frame& frame) {
    const TOIHeader& h = frame.header;
    const quint64 from = console.link->Id();
    // A broadcast sends one copy per detector connection, not one per registered pair, and leaves
    // a non-directed route on each connection so that their information answers can be matched.
    if (h.dip == kBroadcastHost && h.dobj == ObjType::AllDetectors) {
        for (quint64 conn : directory_.Connections()) {
            routes_.Remember(conn, {h.msgid, from, false});
            Deliver(detectors_.value(conn), frame.bytes);
        }
        return;
    }
    // dobj IdsChannel picks the connection that carries dip's host channel; any other dobj needs
    // the exact (dip, dobj) pair.
    const auto target = h.dobj == ObjType::IdsChannel ? directory_.HostChannel(h.dip)
                                                      : directory_.Detector(h.dip, h.dobj);
    if (!target) {
        ++stats_.unroutable;
        ToolLog::Detail(QStringLiteral("no receiver for %1").arg(Describe(h)));
        return;
    }
    // Each directed request adds one route; once a connection has 1024 waiting, the oldest is
    // forgotten and its late reply becomes unroutable.
    routes_.Remember(*target, {h.msgid, from, true});
    Deliver(detectors_.value(*target), frame.bytes);
}

void TOIService::OnDetectorFrame(PeerLink& link, const Frame& frame) {
    if (!link.IsOpen())
        return;
    ToolLog::Detail(QStringLiteral("detector %1: %2").arg(link.Id()).arg(Describe(frame.header)));
    if (frame.header.type == TOIType::Register)
        return RegisterDetector(link, frame);
    // Reports are taken only from a connection that directory_ says holds the sender's sip, so a
    // detector must register before it can report.
    if (!directory_.Holds(link.Id(), frame.header.sip)) {
        ++stats_.unregistered;
        return;
    }
    RouteReport(link, frame);
}

void TOIService::RegisterDetector(PeerLink& link, const Frame& frame) {
    const TOIHeader& h = frame.header;
    // A body that cannot be split, or that lacks the number, throws ConsoleError; the error is
    // swallowed, platform stays 0 and registration goes on.
    qint32 platform = 0;
    try {
        BodyValues values;
        values.Split(frame.body.constData(), 1, 64);
        platform = qint32(values.Number(0));
    } catch (const ConsoleError&) {
    }
    // This is read before Register, which would otherwise mark the connection as registered and
    // hide that this is its first pair.
    const bool first = !directory_.IsRegistered(link.Id());
    // The service's own object types cannot be claimed; because of short-circuiting, Register is
    // never called for them.
    const bool ok = h.sobj != ObjType::IdsChannel && h.sobj != ObjType::CentralConsole &&
                    directory_.Register(link.Id(), {h.sip, h.sobj, platform});
    SendOwn(&link, ReplyHeader(h, ok ? TOIType::Success : TOIType::Failure, options_.ownAddress,
                               ObjType::IdsChannel));
    ToolLog::Line(QStringLiteral("detector %1/%2 (platform %3) on connection %4 %5")
                      .arg(Dotted(h.sip))
                      .arg(h.sobj)
                      .arg(platform)
                      .arg(link.Id())
                      .arg(ok ? "registered" : "refused: already registered"));
    if (!ok || !first)
        return;
    // A new detector host: each console asks all detectors for their information again.
    for (const auto& [console, address] : RegisteredConsoles()) {
        TOIHeader notice;
        notice.type = TOIType::Info;
        // counter_ numbers every notice the service originates, both these and the Disconnected
        // notices, and wraps at its 32-bit limit.
        notice.msgid = ++counter_;
        notice.sip = h.sip;
        notice.sobj = ObjType::IdsChannel;
        notice.dip = address;
        notice.dobj = ObjType::CentralConsole;
        SendOwn(console, notice);
    }
}

void TOIService::RouteReport(PeerLink& link, const Frame& frame) {
    const TOIHeader& h = frame.header;
    // Info that matches a broadcast route reaches the next test with directed false, so it falls
    // through to every console. Info that matches a directed route goes only to its asker. Success
    // with no route is counted as unroutable. Unmatched Info, and any other report type, goes to
    // all consoles.
    if (IsReply(h.type) || h.type == TOIType::Info) {
        const auto route = routes_.Take(link.Id(), h.msgid, h.type == TOIType::Info);
        if (route && (route->directed || h.type != TOIType::Info)) {
            const auto console = consoles_.constFind(route->console);
            if (console == consoles_.constEnd() || !console->registered) {
                ++stats_.unroutable; // the asking console has gone
                return;
            }
            Deliver(console->link, frame.bytes);
            return;
        }
        if (IsReply(h.type)) {
            ++stats_.unroutable;
            ToolLog::Detail(QStringLiteral("unmatched reply %1").arg(Describe(h)));
            return;
        }
    }
    ToAllConsoles(frame.bytes);
}

void TOIService::OnConsoleClosed(PeerLink& link) {
    ToolLog::Line(QStringLiteral("console %1 disconnected").arg(link.Id()));
    Count(link);
    consoles_.remove(link.Id());
    // onFrame is cleared and deletion is deferred because this handler is called by the link
    // itself, and frames still queued must not reach a removed console.
    link.onFrame = nullptr;
    link.deleteLater();
}

void TOIService::OnDetectorClosed(PeerLink& link) {
    ToolLog::Line(QStringLiteral("detector connection %1 closed").arg(link.Id()));
    Count(link);
    detectors_.remove(link.Id());
    routes_.Forget(link.Id());
    link.onFrame = nullptr;
    link.deleteLater();
    // Each detector that was reachable there is reported as disconnected.
    for (const DetectorDirectory::Entry& e : directory_.Drop(link.Id())) {
        // The address goes into the body as a plain decimal number, not in dotted form; 2 dropped
        // pairs and 3 registered consoles give 6 notices.
        const QByteArray body = QStringLiteral("ip:%1\r\nobj:%2\r\nos:%3\r\nreason:1\r\n")
                                    .arg(e.address)
                                    .arg(e.objectType)
                                    .arg(e.platform)
                                    .toLatin1();
        for (const auto& [console, address] : RegisteredConsoles()) {
            TOIHeader notice;
            notice.type = TOIType::Disconnected;
            notice.msgid = ++counter_;
            notice.sip = e.address;
            notice.sobj = ObjType::IdsChannel;
            notice.dip = address;
            notice.dobj = ObjType::CentralConsole;
            SendOwn(console, notice, body);
        }
        ToolLog::Line(
            QStringLiteral("detector %1/%2 gone").arg(Dotted(e.address)).arg(e.objectType));
    }
}

} // namespace lk::tools
