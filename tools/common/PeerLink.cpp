/*
 * Links one TCP socket to frame callbacks. Bytes read on readyRead go straight into the scanner's
 * free space; each complete frame is decoded and handed to onFrame, while undecodable ones are
 * only counted. Send bounds the unsent backlog, and every way the connection ends funnels into
 * OnGone, which reports onClosed once.
 */
#include "common/PeerLink.h"

#include <QTcpSocket>

namespace lk::tools {

PeerLink::PeerLink(QTcpSocket* socket, quint64 id, qint64 backlogBytes, QObject* parent)
    : QObject(parent), socket_(socket), id_(id), backlogBytes_(backlogBytes),
      scanner_(
          [this](const char* frame, size_t length) {
              auto decoded = decoder_.Decode(frame, length);
              if (!decoded) {
                  ++undecodable_;
                  return;
              }
              if (onFrame)
                  onFrame(*this, *decoded);
          },
          FrameScanner::kLargestMessage) {
    // Parenting the socket makes the link its owner, so it is deleted with the link.
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    peerName_ = socket_->peerAddress().toString() + ':' + QString::number(socket_->peerPort());
    connect(socket_, &QTcpSocket::readyRead, this, &PeerLink::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &PeerLink::OnGone);
    // An error on a socket that is still connected does not close the link; only one that left the
    // connected state does.
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            OnGone();
    });
}

PeerLink::~PeerLink() {
    // Cuts the socket's signals off from this object, so the socket, deleted later as a child,
    // cannot call OnGone on a link that is half destroyed.
    socket_->disconnect(this);
}

bool PeerLink::IsOpen() const {
    return !closedReported_ && socket_->state() == QAbstractSocket::ConnectedState;
}

qint64 PeerLink::Backlog() const {
    return socket_->bytesToWrite();
}

bool PeerLink::Send(const QByteArray& frame) {
    if (!IsOpen())
        return false;
    // Example: with the 8 MiB bound, 100 bytes below it already waiting and a 200-byte frame, the
    // link closes and OverBound() turns true.
    if (socket_->bytesToWrite() + frame.size() > backlogBytes_) {
        overBound_ = true;
        Close();
        return false;
    }
    socket_->write(frame);
    return true;
}

void PeerLink::Close() {
    if (closedReported_)
        return;
    // abort() drops unsent data at once; OnGone is called directly so onClosed does not wait for a
    // socket signal.
    socket_->abort();
    OnGone();
}

void PeerLink::OnReadyRead() {
    // A frame handler may close this link; stop reading then.
    while (!closedReported_) {
        // Reads straight into the scanner; Commit delivers the frames found, and their handlers
        // may close the link, which ends the loop.
        const qint64 n = socket_->read(scanner_.WritePosition(), qint64(scanner_.FreeSpace()));
        if (n <= 0)
            break;
        scanner_.Commit(size_t(n));
    }
}

void PeerLink::OnGone() {
    if (closedReported_)
        return;
    closedReported_ = true;
    if (onClosed)
        onClosed(*this);
}

} // namespace lk::tools
