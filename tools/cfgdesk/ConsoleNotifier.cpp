/*
 * Sends a batch of encoded copy-data records to the console over one local socket connection per
 * Send, then emits finished. The connected handler writes the bytes and disconnects, and a
 * disconnect, an error or the single-shot timer all end in Finish. Finish clears socket_ first, so
 * the first of these to arrive decides the result.
 */
#include "cfgdesk/ConsoleNotifier.h"

#include "platform/LocalFrame.h"
#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QTimer>

namespace cfgdesk {

ConsoleNotifier::ConsoleNotifier(const QString& appPath, QObject* parent)
    : QObject(parent), serverName_(lk::SingleInstance::ServerName(appPath)),
      timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { Finish(false); });
}

ConsoleNotifier::~ConsoleNotifier() {
    if (socket_) {
        // Handlers are detached before abort, so closing the socket calls no lambda on a
        // half-destroyed object.
        socket_->disconnect(this);
        socket_->abort();
    }
}

void ConsoleNotifier::Send(const QList<ConsoleRecord>& records) {
    if (socket_)
        Finish(false);
    pending_.clear();
    for (const ConsoleRecord& r : records)
        pending_ += lk::LocalFrame::EncodeCopyData(r.kind, r.bytes);
    // An empty batch still reports success, queued through the event loop.
    if (pending_.isEmpty()) {
        QTimer::singleShot(0, this, [this] { emit finished(true); });
        return;
    }
    connected_ = false;
    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::connected, this, [this] {
        connected_ = true;
        socket_->write(pending_);
        socket_->disconnectFromServer(); // after the bytes are out
    });
    // A disconnect counts as delivered only if the connection was made first.
    connect(socket_, &QLocalSocket::disconnected, this, [this] { Finish(connected_); });
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError e) {
        // The console closing its end after reading is how a delivery ends.
        if (!(connected_ && e == QLocalSocket::PeerClosedError))
            Finish(false);
    });
    // The timer bounds the whole send, connecting included, to kTimeoutMs.
    timer_->start(kTimeoutMs);
    socket_->connectToServer(serverName_);
}

void ConsoleNotifier::Finish(bool delivered) {
    if (!socket_)
        return;
    timer_->stop();
    QLocalSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // Never from inside Send(): a failure to connect can be reported at once.
    QMetaObject::invokeMethod(
        this, [this, delivered] { emit finished(delivered); }, Qt::QueuedConnection);
}

} // namespace cfgdesk
