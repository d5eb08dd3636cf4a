/*
 * Runs the console's TCP link to the message service. ConnectLink waits in a local event loop
 * until the connection settles, and ConnectAndRegister then sends a registration request and
 * installs the message handlers once. Requests get a header with a fresh message id under
 * sendLock_ and are encoded into reused buffers. They are written on the link's own thread, or
 * queued to it from other threads. Incoming bytes pass through scanner_, which queues each
 * complete message in received_ for a later DispatchQueued run through codec_. Ids of the last
 * transfer, parameter and session requests are kept apart from pending_, so PendingFor can still
 * match their replies.
 */
#include "messaging/DetectorLink.h"

#include "messaging/ConsoleErrors.h"
#include "messaging/InfoBroadcaster.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "platform/DebugLog.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <cstring>

namespace lk {

namespace {
void ShowError(const QString& text) {
    MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption), text,
                               MessageBox::Icon::Exclamation, MessageBox::Ok);
}
} // namespace

DetectorLink::DetectorLink(QObject* parent)
    : QObject(parent), socket_(new QTcpSocket(this)),
      address_(QString::fromLatin1(MessageCatalog::kServiceAddress)), port_(kMessageServicePort),
      scanner_([this](const char* message, size_t length) {
          // Each complete message is copied into received_. Only one queued DispatchQueued is
          // scheduled per batch, so handlers run outside OnReadyRead and in arrival order.
          received_.emplace_back(message, qsizetype(length));
          if (!dispatchScheduled_) {
              dispatchScheduled_ = true;
              QMetaObject::invokeMethod(this, &DetectorLink::DispatchQueued, Qt::QueuedConnection);
          }
      }) {
    // Message ids count up from codec_'s time stamp. NextHeader pre-increments, so the first id is
    // one above it.
    counter_ = codec_.StampTime();
    broadcaster_ = new InfoBroadcaster(
        [this] { SendRequest(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo, nullptr); },
        this);
    connect(broadcaster_, &InfoBroadcaster::finished, this,
            [this] { infoBroadcastsRunning = false; });
    connect(socket_, &QTcpSocket::readyRead, this, &DetectorLink::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &DetectorLink::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &DetectorLink::OnSocketError);
}

DetectorLink::~DetectorLink() {
    StopInfoBroadcasts();
    // Cutting the socket's signals to this link first means no signal emitted while the child
    // socket is destroyed reaches OnDisconnected or OnSocketError.
    socket_->disconnect(this);
}

void DetectorLink::SetService(const QString& address, quint16 port) {
    address_ = address;
    port_ = port;
}

bool DetectorLink::IsConnected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

qint64 DetectorLink::UnsentBytes() const {
    return socket_->bytesToWrite();
}

bool DetectorLink::ConnectLink() {
    if (IsConnected())
        return true;
    // Once shutdown is requested, no new connection is attempted.
    if (shutdown_)
        return false;
    // The reset drops any partial message left over from the previous connection.
    scanner_.Reset();
    socket_->connectToHost(QHostAddress(address_), port_);
    // The local loop keeps events flowing while the caller waits. It quits when the state leaves
    // lookup or connecting, or on shutdownRequested.
    QEventLoop loop;
    auto stillConnecting = [this] {
        const auto s = socket_->state();
        return s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState;
    };
    auto c1 = connect(socket_, &QTcpSocket::stateChanged, &loop, [&] {
        if (!stillConnecting())
            loop.quit();
    });
    auto c2 = connect(this, &DetectorLink::shutdownRequested, &loop, &QEventLoop::quit);
    // If the state already settled inside connectToHost, the loop is skipped, so it never waits
    // for a change that has already happened.
    if (stillConnecting())
        loop.exec();
    disconnect(c1);
    disconnect(c2);
    // True means only that no shutdown was requested. A failed connect is reported through
    // errorOccurred, and the registration send then finds no connection and just logs.
    return !shutdown_;
}

void DetectorLink::ConnectAndRegister() {
    detectorInfoStarted = false;
    // The new generation makes any overflow abort queued for the old connection do nothing (see
    // WriteFrame).
    ++connectGeneration_;
    overflowClosing_ = false;
    // abort drops the old connection and its unsent bytes at once.
    socket_->abort();
    if (!ConnectLink())
        return;
    SendRequest(bindAddress_, ObjType::IdsChannel, TOIType::Register, nullptr);
    SetPendingKind(PendingRequest::Registration);
    // Handlers are installed once: only when codec_ has none and a callback is set. A ConsoleError
    // from the callback is shown, not thrown on.
    if (!codec_.HasHandlers() && registerHandlers) {
        try {
            registerHandlers();
        } catch (const ConsoleError& e) {
            ShowError(e.Text());
        }
    }
}

namespace {
bool IsSessionKind(PendingRequest::Kind kind) {
    return kind == PendingRequest::SessionRecording || kind == PendingRequest::SessionClearing;
}
} // namespace

// Called with sendLock_ held. Every send overwrites pending_.msgid, while transfer_,
// parameterRequest_, parameterSet_ and session_ keep the id of the last request of their type. A
// session request starts with kind None until SetPendingKind names it.
quint32 DetectorLink::NextHeader(TOIHeader& header, quint32 dip, qint32 dobj, quint32 type) {
    header.version = 2;
    header.type = type;
    header.msgid = ++counter_;
    pending_.msgid = header.msgid;
    if (type == TOIType::FileAnnounce)
        transfer_ = {header.msgid, PendingRequest::FileAnnounce};
    else if (type == TOIType::FileBlock)
        transfer_ = {header.msgid, PendingRequest::FileBlocks};
    else if (type == TOIType::GetParameters)
        parameterRequest_ = header.msgid;
    else if (type == TOIType::SetParameters)
        parameterSet_ = header.msgid;
    else if (type == TOIType::SessionRequest)
        session_ = {header.msgid, PendingRequest::None};
    header.sip = bindAddress_;
    header.sobj = ObjType::CentralConsole;
    header.dip = dip;
    header.dobj = dobj;
    return header.msgid;
}

// A message that could not be encoded or sent is shown to the operator on the link's thread.
void DetectorLink::ReportSendError(const QString& text) {
    // On the link's thread the box is shown directly; from any other thread the call is queued to
    // it.
    if (QThread::currentThread() == thread())
        ShowError(text);
    else
        QMetaObject::invokeMethod(this, [text] { ShowError(text); });
}

quint32 DetectorLink::SendRequest(quint32 dip, qint32 dobj, quint32 type, const char* body) {
    // The lock orders message ids and guards the shared textSend_ buffer across threads.
    std::unique_lock lock(sendLock_);
    TOIHeader header;
    const quint32 msgid = NextHeader(header, dip, dobj, type);
    header.data = body;
    try {
        const size_t n = encoder_.EncodeText(header, kTextSendBytes, textSend_);
        Transmit(textSend_, n, true);
    } catch (const ConsoleError& e) {
        // The lock is released before the error is shown, so no send waits on it meanwhile. The id
        // is still returned, though nothing was sent and requestSent is not emitted.
        lock.unlock();
        ReportSendError(e.Text());
        return msgid;
    }
    lock.unlock();
    // requestSent is emitted after unlocking, so connected slots run without the send lock held.
    emit requestSent(dip, dobj, type);
    return msgid;
}

quint32 DetectorLink::SendRequest(quint32 dip, qint32 dobj, quint32 type, const QByteArray& body) {
    // An empty array is sent as no body at all.
    return SendRequest(dip, dobj, type, body.isEmpty() ? nullptr : body.constData());
}

quint32 DetectorLink::SendBytes(quint32 dip, qint32 dobj, quint32 type, const char* body,
                                size_t length) {
    std::unique_lock lock(sendLock_);
    TOIHeader header;
    const quint32 msgid = NextHeader(header, dip, dobj, type);
    header.data = body;
    header.size = quint32(length);
    try {
        std::memset(byteSend_, 0, sizeof byteSend_);
        const size_t n = encoder_.EncodeBinary(header, kByteSendUsable, byteSend_);
        Transmit(byteSend_, n, false);
    } catch (const ConsoleError& e) {
        lock.unlock();
        ReportSendError(e.Text());
    }
    // Unlike SendRequest, binary sends never emit requestSent.
    return msgid;
}

// Called with the send lock held.
void DetectorLink::Transmit(const char* bytes, size_t length, bool text) {
    // On the socket's thread, a text frame sent without a connection is logged, while a binary
    // frame is dropped silently.
    if (QThread::currentThread() == thread()) {
        if (text) {
            SendFrameText(bytes, length);
        } else if (IsConnected()) {
            WriteFrame(bytes, length);
        }
        return;
    }
    // The socket belongs to the link's thread; hand the bytes over.
    QByteArray frame(bytes, qsizetype(length));
    // The bytes are copied because the caller's buffer is reused by the next send as soon as the
    // lock is released.
    QMetaObject::invokeMethod(
        this,
        [this, frame, text] {
            if (text)
                SendFrameText(frame.constData(), size_t(frame.size()));
            else if (IsConnected())
                WriteFrame(frame.constData(), size_t(frame.size()));
        },
        Qt::QueuedConnection);
}

void DetectorLink::WriteFrame(const char* bytes, size_t length) {
    if (overflowClosing_)
        return;
    // When unsent bytes plus this frame would pass kMaxUnsentBytes, the frame is dropped and the
    // abort is queued. abort can emit disconnected at once, and its handlers would then run with
    // the send lock held.
    if (socket_->bytesToWrite() + qint64(length) > kMaxUnsentBytes) {
        // Until the queued abort runs or a new connection is made, every further frame is dropped.
        overflowClosing_ = true;
        DebugLog::Write(QStringLiteral("the message service reads nothing: %1 bytes unsent, "
                                       "closing the connection")
                            .arg(socket_->bytesToWrite()));
        QMetaObject::invokeMethod(
            this,
            [this, generation = connectGeneration_] {
                if (generation != connectGeneration_)
                    return; // a new connection was made meanwhile
                overflowClosing_ = false;
                socket_->abort();
            },
            Qt::QueuedConnection);
        return;
    }
    socket_->write(bytes, qint64(length));
    socket_->flush();
}

void DetectorLink::SendFrameText(const char* text, size_t length) {
    if (IsConnected()) {
        WriteFrame(text, length);
        // replyReceived is reset after each text frame; binary frames leave it as it is.
        replyReceived = false;
    } else {
        DebugLog::Write(MessageCatalog::Message(2)); // "TOI连接断开"
    }
}

void DetectorLink::HandleMessageText(const char* text) {
    try {
        // Any std::exception, including a ConsoleError thrown by a handler, ends processing of
        // this message only.
        codec_.SetText(text);
        codec_.DecodeHeader();
        codec_.Dispatch();
    } catch (const std::exception&) {
        // A malformed message, or a failure while handling it, drops just that message.
    }
}

void DetectorLink::Disconnect() {
    // A graceful close writes the pending bytes first. The disconnected signal then runs
    // LoseConnection.
    socket_->disconnectFromHost();
}

PendingRequest DetectorLink::Pending() const {
    std::lock_guard lock(sendLock_);
    return pending_;
}

void DetectorLink::SetPendingKind(PendingRequest::Kind kind) {
    std::lock_guard lock(sendLock_);
    pending_.kind = kind;
    // The last message is now another request's: it is no longer the transfer's to answer.
    if (kind != PendingRequest::FileAnnounce && kind != PendingRequest::FileBlocks &&
        pending_.msgid == transfer_.msgid)
        transfer_ = {};
    // A parameter set stays trackable only while the last id is still named Parameters.
    if (kind != PendingRequest::Parameters && pending_.msgid == parameterSet_)
        parameterSet_ = 0;
    // A session request's kind is named right after it is sent.
    if (pending_.msgid == session_.msgid)
        session_.kind = IsSessionKind(kind) ? kind : PendingRequest::None;
}

void DetectorLink::ClearPending() {
    SetPendingKind(PendingRequest::None);
}

// Only the tracked request carrying this id is forgotten, but pending_.kind is cleared whatever
// the id.
void DetectorLink::ClearPendingFor(quint32 msgid) {
    std::lock_guard lock(sendLock_);
    pending_.kind = PendingRequest::None;
    if (msgid == transfer_.msgid)
        transfer_ = {};
    if (msgid == parameterSet_)
        parameterSet_ = 0;
    if (msgid == session_.msgid)
        session_ = {};
}

// Lookup order is transfer, parameter set, session, then the last request. Example: announce id 5,
// then GetInfo id 6 without a SetPendingKind call. A reply to 5 matches transfer_, while a reply
// to 6 finds pending_ still marked FileAnnounce and gets None.
std::optional<PendingRequest> DetectorLink::PendingFor(quint32 msgid) const {
    std::lock_guard lock(sendLock_);
    if (transfer_.kind != PendingRequest::None && msgid == transfer_.msgid)
        return transfer_;
    if (parameterSet_ != 0 && msgid == parameterSet_)
        return PendingRequest{msgid, PendingRequest::Parameters};
    if (session_.kind != PendingRequest::None && msgid == session_.msgid)
        return session_;
    if (msgid != pending_.msgid)
        return std::nullopt;
    PendingRequest p = pending_;
    // A reset or another request sent while a transfer, a parameter set or a session request
    // waits.
    if (p.kind == PendingRequest::FileAnnounce || p.kind == PendingRequest::FileBlocks ||
        p.kind == PendingRequest::Parameters || IsSessionKind(p.kind))
        p.kind = PendingRequest::None;
    return p;
}

bool DetectorLink::AnswersParameterRequest(quint32 msgid) const {
    std::lock_guard lock(sendLock_);
    // A parameter reply matches the last request of any kind, or the last GetParameters even after
    // other requests went out.
    return msgid == pending_.msgid || (parameterRequest_ != 0 && msgid == parameterRequest_);
}

void DetectorLink::ClearTransfer() {
    std::lock_guard lock(sendLock_);
    transfer_ = {};
}

void DetectorLink::OnReadyRead() {
    for (;;) {
        // The socket reads straight into the scanner's free space. When nothing is left or the
        // scanner is full, read returns 0 and the loop ends.
        const qint64 n = socket_->read(scanner_.WritePosition(), qint64(scanner_.FreeSpace()));
        if (n <= 0)
            break;
        scanner_.Commit(size_t(n));
    }
}

void DetectorLink::DispatchQueued() {
    // The flag is cleared and each message taken out before handling, so a message that arrives
    // during a handler schedules a fresh run instead of being lost.
    dispatchScheduled_ = false;
    while (!received_.empty()) {
        const QByteArray message = std::move(received_.front());
        received_.pop_front();
        HandleMessageText(message.constData());
    }
}

void DetectorLink::LoseConnection() {
    // Clearing detectorInfoStarted lets the next connection start broadcasts again. The callback
    // runs before the signal.
    detectorInfoStarted = false;
    transferBusy = false;
    if (onConnectionLost)
        onConnectionLost();
    emit connectionLost();
}

void DetectorLink::OnDisconnected() {
    LoseConnection();
    DebugLog::Write(MessageCatalog::Message(2));
}

void DetectorLink::OnSocketError() {
    // An error on an open socket becomes an abort, whose disconnected signal does the cleanup
    // once. An error while connecting calls LoseConnection directly, except for
    // RemoteHostClosedError.
    const bool wasOpen = socket_->state() == QAbstractSocket::ConnectedState;
    DebugLog::Write(MessageCatalog::Message(2) + socket_->errorString());
    if (wasOpen) {
        socket_->abort(); // the disconnected signal does the rest
    } else if (socket_->error() != QAbstractSocket::RemoteHostClosedError) {
        LoseConnection();
    }
}

void DetectorLink::StartInfoBroadcasts() {
    // exchange makes repeated starts do nothing until LoseConnection or ConnectAndRegister clears
    // the flag.
    if (detectorInfoStarted.exchange(true))
        return;
    infoBroadcastsRunning = true;
    broadcaster_->Start(broadcastFirstDelayMs_, broadcastGapMs_);
}

void DetectorLink::StopInfoBroadcasts() {
    broadcaster_->Stop();
    infoBroadcastsRunning = false;
}

void DetectorLink::SetInfoBroadcastTiming(int firstDelayMs, int gapMs) {
    broadcastFirstDelayMs_ = firstDelayMs;
    broadcastGapMs_ = gapMs;
}

void DetectorLink::RequestShutdown() {
    // The flag is set before the signal, so a ConnectLink loop woken by it returns false.
    shutdown_ = true;
    emit shutdownRequested();
}

} // namespace lk
