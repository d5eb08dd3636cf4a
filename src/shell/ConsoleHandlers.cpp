/*
 * Binds each incoming TOI message type to a member handler on the detector link's codec and turns
 * the messages into Qt signals for the windows and the command center. Reply handlers match the
 * message id against the link's pending request to learn what a reply answers. Report handlers cut
 * the body into the shared values_ splitter and copy its fields into report structs. state_ gates
 * each report on whether its window exists. Handlers are reached only after Register installs
 * them, and calling Register again also clears the per-detector clock-sync record.
 */
#include "shell/ConsoleHandlers.h"

#include "messaging/Addresses.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <cstring>

namespace lk {

namespace {
// Every handler drops its message silently on a body it cannot cut.
template <typename F> int Guarded(F&& f) {
    // Exceptions from the body splitter, or anything else deriving from std::exception, make the
    // handler return -1 instead of escaping into the codec.
    try {
        return f();
    } catch (const std::exception&) {
        return -1;
    }
}

QByteArray Text(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The body's own length, without the message terminator that follows it.
size_t BodyLength(const char* data) {
    // A null body counts as empty; a 7-byte body ending in CR LF CR LF counts as 3.
    if (!data)
        return 0;
    size_t n = std::strlen(data);
    if (n >= 4 && std::memcmp(data + n - 4, "\r\n\r\n", 4) == 0)
        n -= 4;
    return n;
}

} // namespace

void ConsoleHandlers::Register() {
    MessageCodec& codec = link_.Codec();
    // Types not listed below go to a default handler that returns 0 without acting.
    codec.SetDefaultHandler([](const TOIHeader*, int) { return 0; });
    clockSynced_.clear();
    using M = int (ConsoleHandlers::*)(const TOIHeader&);
    const std::pair<quint32, M> order[] = {
        {TOIType::Success, &ConsoleHandlers::OnSuccess},
        {TOIType::Failure, &ConsoleHandlers::OnFailure},
        {TOIType::Status, &ConsoleHandlers::OnStatus},
        {TOIType::Alert, &ConsoleHandlers::OnAlert},
        {TOIType::SystemLog, &ConsoleHandlers::OnSystemLog},
        {TOIType::Info, &ConsoleHandlers::OnInfo},
        {TOIType::Traffic, &ConsoleHandlers::OnTraffic},
        {TOIType::Disconnected, &ConsoleHandlers::OnDisconnected},
        {TOIType::Parameters, &ConsoleHandlers::OnParameters},
        {TOIType::Ignored16, &ConsoleHandlers::OnIgnored},
        {TOIType::SessionData, &ConsoleHandlers::OnSessionData},
        {TOIType::Ignored3850, &ConsoleHandlers::OnIgnored},
    };
    // Each lambda captures this and the member pointer, so the handlers call into this object,
    // which must outlive its registration on the codec.
    for (const auto& [type, method] : order)
        codec.RegisterHandler(
            {type, [this, m = method](const TOIHeader* h, int) { return (this->*m)(*h); }});
}

void ConsoleHandlers::BroadcastInfoRequest() {
    link_.SendRequest(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo, nullptr);
}

int ConsoleHandlers::OnSuccess(const TOIHeader& h) {
    // A reply to no known request returns 1 without touching the link state.
    const std::optional<PendingRequest> pending = link_.PendingFor(h.msgid);
    if (!pending)
        return 1;
    switch (pending->kind) {
    case PendingRequest::Registration:
        link_.StartInfoBroadcasts();
        break;
    case PendingRequest::FileAnnounce:
        emit transferAcknowledged();
        break;
    case PendingRequest::FileBlocks:
        emit blockAcknowledged();
        break;
    case PendingRequest::Parameters:
        emit parametersAccepted();
        break;
    case PendingRequest::SessionRecording:
        emit sessionReplied(true);
        // Only session replies clear their pending entry here; the other kinds keep theirs after a
        // success.
        link_.ClearPendingFor(h.msgid);
        break;
    case PendingRequest::SessionClearing:
        link_.ClearPendingFor(h.msgid);
        break;
    default:
        break;
    }
    // Both marks are set only for replies that matched a pending request.
    link_.replyReceived = true;
    link_.Codec().MarkReplied();
    return 0;
}

int ConsoleHandlers::OnFailure(const TOIHeader& h) {
    const std::optional<PendingRequest> pending = link_.PendingFor(h.msgid);
    if (!pending)
        return 1;
    return Guarded([&] {
        switch (pending->kind) {
        case PendingRequest::Registration:
            emit registrationRefused(MessageCatalog::Message(1)); // "连接TOI失败"
            break;
        case PendingRequest::FileAnnounce:
            values_.Split(h.data, 1, Body::kValueSlotBytes);
            // A value of 1 in the failure body makes the console ask the sender to reset the file
            // channel; any other value drops the transfer and frees the transfer slot.
            if (values_.Number(0) == 1) {
                link_.SendRequest(h.sip, ObjType::IdsChannel, TOIType::FileReset, nullptr);
            } else {
                link_.ClearPending();
                link_.ClearTransfer();
                link_.transferBusy = false;
            }
            break;
        case PendingRequest::Parameters:
            if (state_.IsWaitingBoxOpen())
                emit parametersRefused(MessageCatalog::Message(30));
            break;
        case PendingRequest::SessionRecording:
            emit sessionReplied(false);
            link_.ClearPendingFor(h.msgid);
            break;
        default:
            break;
        }
        return 0;
    });
}

int ConsoleHandlers::OnParameters(const TOIHeader& h) {
    // Parameters are passed on only when they answer the outstanding parameter request and the
    // waiting box is still open.
    if (!link_.AnswersParameterRequest(h.msgid) || !state_.IsWaitingBoxOpen())
        return 1;
    emit parametersReceived(h.sobj, QByteArray(h.data));
    return 0;
}

int ConsoleHandlers::OnAlert(const TOIHeader& h) {
    if (!state_.HasAlertWindow())
        return -1;
    if (h.sobj != ObjType::NetworkDetector && h.sobj != ObjType::IntranetDetector)
        return -1;
    // The sender address is converted with HostToNet before it goes into the report.
    const AlertMessage alert{HostToNet(h.sip), h.sobj, QByteArray(h.data)};
    if (h.sobj == ObjType::NetworkDetector)
        emit alertReceived(alert);
    else
        emit intranetAlertReceived(alert);
    return 0;
}

int ConsoleHandlers::OnStatus(const TOIHeader& h) {
    if (!state_.HasDetectorWindow())
        return -1;
    return Guarded([&] {
        values_.Split(h.data, Body::Status.lines, Body::Status.limit);
        StatusReport r{HostToNet(h.sip), h.sobj, {}};
        for (int i = 0; i < 5; ++i)
            r.values[size_t(i)] = values_.Number(i);
        emit statusReceived(r);
        return 0;
    });
}

int ConsoleHandlers::OnSystemLog(const TOIHeader& h) {
    if (!state_.HasDetectorWindow())
        return -1;
    return Guarded([&] {
        values_.Split(h.data, Body::SystemLog.lines, Body::SystemLog.limit);
        emit systemLogReceived({HostToNet(h.sip), h.sobj, values_.Number(0), values_.Number(1),
                                values_.Number(2), Text(values_[3]), Text(values_[5])});
        return 0;
    });
}

int ConsoleHandlers::OnDisconnected(const TOIHeader& h) {
    if (!state_.HasDetectorWindow())
        return -1;
    return Guarded([&] {
        values_.Split(h.data, Body::Disconnected.lines, Body::Disconnected.limit);
        // The address is read as a floating-point number so that values above 2^31 survive.
        const double address = std::strtod(values_[0].c_str(), nullptr);
        // Anything that is not a finite number in the 32-bit range becomes 0; "3232235777"
        // survives as 3232235777 even though it is above 2^31.
        const quint32 host = (std::isfinite(address) && address >= 0 && address <= 4294967295.0)
                                 ? quint32(address)
                                 : 0;
        emit stopNoticeReceived({HostToNet(host), qint32(values_.Number(1))});
        return 0;
    });
}

int ConsoleHandlers::OnTraffic(const TOIHeader& h) {
    // Bodies shorter than kTrafficMinBytes, measured without the terminator, are dropped before
    // splitting.
    if (!state_.HasDetectorWindow() || BodyLength(h.data) < size_t(Body::kTrafficMinBytes))
        return -1;
    return Guarded([&] {
        values_.Split(h.data, Body::Traffic.lines, Body::Traffic.limit);
        TrafficReport r{HostToNet(h.sip), h.sobj, {}};
        for (int i = 0; i < 20; ++i)
            r.values[size_t(i)] = values_.Number(i);
        emit trafficReceived(r);
        return 0;
    });
}

int ConsoleHandlers::OnInfo(const TOIHeader& h) {
    if (h.sobj == ObjType::IdsChannel) { // the service asks us to look for detectors again
        for (int i = 0; i < 3; ++i)
            BroadcastInfoRequest();
        return 0;
    }
    return Guarded([&] {
        values_.Split(h.data, Body::Info.lines, Body::Info.limit);
        const InfoReport r{HostToNet(h.sip), h.sobj,           values_.Number(0), values_.Number(1),
                           Text(values_[2]), Text(values_[3]), Text(values_[4])};
        if (state_.HasDetectorWindow())
            emit infoReceived(r);
        // A clock sync is asked for at most once per detector address. It is skipped for messages
        // from the console's own bind address and for detectors not running under this console,
        // and never asked again for an address already in clockSynced_.
        if (state_.ClockSyncEnabled() && h.sip != link_.BindAddress() &&
            state_.IsRunningUnderThisConsole(r.address, r.objectType) &&
            !clockSynced_.contains(r.address)) {
            clockSynced_.insert(r.address);
            emit clockSyncDue(r.address, r.objectType);
        }
        // A log sync is requested when a network detector reports this console's bind address as
        // its console.
        if (h.sobj == ObjType::NetworkDetector && r.consoleAddress == link_.BindAddress())
            emit logSyncDue(r.address);
        return 0;
    });
}

int ConsoleHandlers::OnSessionData(const TOIHeader& h) {
    // A null body is emitted as an empty array.
    emit sessionDataReceived(QByteArray(h.data ? h.data : ""));
    return 0;
}

int ConsoleHandlers::OnIgnored(const TOIHeader&) {
    return -1;
}

} // namespace lk
