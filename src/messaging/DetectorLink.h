#pragma once
#include "messaging/FrameScanner.h"
#include "messaging/MessageCodec.h"
#include "messaging/PendingRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class QTcpSocket;

namespace lk {

class InfoBroadcaster;

// The console's one connection to the TOI message service: opening and registering,
// finding messages in the received bytes, numbering and sending requests, and the
// reactions to losing the connection.
class DetectorLink : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kMessageServicePort = 50002;
    static constexpr size_t kTextSendBytes = 8072;
    static constexpr size_t kByteSendBytes = 24576;
    static constexpr size_t kByteSendUsable = 6144;
    // What may wait unsent for a message service that does not read; past it the connection
    // counts as broken.
    static constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;

    explicit DetectorLink(QObject* parent = nullptr);
    ~DetectorLink() override;

    void SetService(const QString& address, quint16 port);
    QString ServiceAddress() const { return address_; }
    quint16 ServicePort() const { return port_; }
    // The console's own address as a host number (first octet most significant); every
    // message carries it as sip and the registration goes to it.
    void SetBindAddress(quint32 hostNumber) { bindAddress_ = hostNumber; }
    quint32 BindAddress() const { return bindAddress_; }

    // Starts the connection and keeps events flowing while it is being made. False only
    // when the program is being shut down meanwhile; the socket state tells the rest.
    bool ConnectLink();
    // Reconnects, sends the registration and, on the first call of the run, registers the
    // console's handlers through the hook.
    void ConnectAndRegister();
    // Sends a text body (GBK bytes, NUL-terminated, or null). Returns the new msgid.
    // Safe from any thread: a send off the link's thread is handed to it.
    quint32 SendRequest(quint32 dip, qint32 dobj, quint32 type, const char* body);
    quint32 SendRequest(quint32 dip, qint32 dobj, quint32 type, const QByteArray& body);
    // Sends a byte body (shorter than 5994 bytes). Returns the new msgid.
    quint32 SendBytes(quint32 dip, qint32 dobj, quint32 type, const char* body, size_t length);
    void SendFrameText(const char* text, size_t length);
    // Decodes one complete message and dispatches it; every failure drops the message.
    void HandleMessageText(const char* text);
    void Disconnect();
    bool IsConnected() const;
    // Bytes written to the connection that have not left yet.
    qint64 UnsentBytes() const;

    MessageCodec& Codec() { return codec_; }
    FrameScanner& Scanner() { return scanner_; }

    PendingRequest Pending() const;
    void SetPendingKind(PendingRequest::Kind kind);
    void ClearPending();
    // What a reply 6 or 5 with `msgid` answers, or nothing. A file transfer's announcement and
    // blocks, a parameter set and a session request are answered by their own msgids, even
    // when other requests went out after them (information and log requests keep going
    // meanwhile); a reply to any other request never counts as theirs.
    std::optional<PendingRequest> PendingFor(quint32 msgid) const;
    // A parameter text with `msgid` answers the last request for one (or the last request).
    bool AnswersParameterRequest(quint32 msgid) const;
    // The transfer was refused or has ended: its acknowledgements no longer count.
    void ClearTransfer();
    // The reply with `msgid` has been dealt with: the last request's kind is cleared, and a
    // request still waiting under that msgid waits no more.
    void ClearPendingFor(quint32 msgid);

    std::atomic<bool> replyReceived{false};
    std::atomic<bool> detectorInfoStarted{false};
    std::atomic<bool> transferBusy{false};
    std::atomic<bool> infoBroadcastsRunning{false};

    // Starts the detector-information broadcasts unless they were started since the last
    // connect; `infoBroadcastsRunning` is set until the last has gone out.
    void StartInfoBroadcasts();
    // Skips the broadcasts still to come.
    void StopInfoBroadcasts();
    void SetInfoBroadcastTiming(int firstDelayMs, int gapMs);
    // Ends a pending ConnectLink and refuses further waits (the program is closing).
    void RequestShutdown();
    bool ShutdownRequested() const { return shutdown_; }

    // Hooks the main window fills.
    std::function<void()> registerHandlers; // once per run, from ConnectAndRegister
    std::function<void()> onConnectionLost; // mark every detector disconnected

signals:
    void connectionLost();
    void shutdownRequested();
    // A text request went out (or was queued for the socket's thread); from the sending thread.
    void requestSent(quint32 dipHost, qint32 dobj, quint32 type);

private:
    void OnReadyRead();
    void OnDisconnected();
    void OnSocketError();
    void DispatchQueued();
    void LoseConnection();
    quint32 NextHeader(TOIHeader& header, quint32 dip, qint32 dobj, quint32 type);
    void Transmit(const char* bytes, size_t length, bool text);
    void ReportSendError(const QString& text);
    // Writes a frame unless the unsent bytes would pass their limit; then the frame is dropped
    // and the connection is closed (from the event loop, as a lost connection).
    void WriteFrame(const char* bytes, size_t length);

    QTcpSocket* socket_;
    QString address_;
    quint16 port_;
    quint32 bindAddress_ = 0;
    MessageCodec codec_;   // receive side: header decoder and message map
    MessageCodec encoder_; // send side
    FrameScanner scanner_;
    std::deque<QByteArray> received_;
    bool dispatchScheduled_ = false;

    mutable std::mutex sendLock_;
    quint32 counter_ = 0;
    PendingRequest pending_;
    PendingRequest transfer_;      // the transfer's last announcement or block
    quint32 parameterRequest_ = 0; // the last request for a parameter text
    quint32 parameterSet_ = 0;     // the last parameter text sent
    PendingRequest session_;       // the last session request, once its kind is known
    char textSend_[kTextSendBytes];
    char byteSend_[kByteSendBytes];

    InfoBroadcaster* broadcaster_; // the detector-information broadcasts after a registration
    int broadcastFirstDelayMs_ = 5000;
    int broadcastGapMs_ = 1000;
    bool shutdown_ = false;
    bool overflowClosing_ = false;
    quint64 connectGeneration_ = 0;
};

} // namespace lk
