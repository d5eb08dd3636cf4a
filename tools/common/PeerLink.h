#pragma once
#include "common/Frame.h"
#include "messaging/FrameScanner.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

namespace lk::tools {

// One TCP peer of a tool: reads frames out of the socket and writes frames to it with a bound
// on what may wait unsent. A peer that falls further behind than the bound is disconnected, so
// a slow or dead peer never holds up the others.
class PeerLink : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBacklogBytes = 8 * 1024 * 1024;

    // Takes over `socket` (connected or connecting).
    PeerLink(QTcpSocket* socket, quint64 id, qint64 backlogBytes = kDefaultBacklogBytes,
             QObject* parent = nullptr);
    ~PeerLink() override;

    quint64 Id() const { return id_; }
    QString PeerName() const { return peerName_; }
    QTcpSocket* Socket() const { return socket_; }
    bool IsOpen() const;

    // Queues the frame. False (and the link closes) when the unsent bytes would exceed the
    // bound; false without closing when the link is not open.
    bool Send(const QByteArray& frame);
    // Closes the connection; Closed() follows once.
    void Close();

    qint64 Backlog() const;
    const FrameScanner& Scanner() const { return scanner_; }
    size_t Undecodable() const { return undecodable_; }
    bool OverBound() const { return overBound_; }

    std::function<void(PeerLink&, const Frame&)> onFrame;
    std::function<void(PeerLink&)> onClosed;

private:
    void OnReadyRead();
    void OnGone();

    QTcpSocket* socket_;
    quint64 id_;
    qint64 backlogBytes_;
    QString peerName_;
    FrameScanner scanner_;
    FrameDecoder decoder_;
    size_t undecodable_ = 0;
    bool overBound_ = false;
    bool closedReported_ = false;
};

} // namespace lk::tools
