/*
 * Sends one frame over a QLocalSocket with blocking calls that share one deadline: it retries the
 * connection every kRetryMs, writes the frame in pieces, then disconnects.
 */
#include "platform/LocalChannelClient.h"

#include "platform/EventLoopWait.h"
#include "platform/LocalFrame.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace lk {

namespace {
constexpr int kRetryMs = 50; // between two tries to connect
} // namespace

bool LocalChannelClient::Send(const QString& serverName, const QByteArray& frame, int timeoutMs) {
    if (frame.isEmpty())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(serverName);
        // Each wait gets the time left on the deadline but at least 1 ms, so a deadline that has
        // just passed still allows one short try.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        // Pause keeps the caller's events running between tries, and InProgress reports it as a
        // running wait.
        EventLoopWait::Pause(kRetryMs);
    }
    qint64 written = 0;
    while (written < frame.size()) {
        const qint64 n = socket.write(frame.constData() + written, frame.size() - written);
        if (n < 0)
            return false;
        written += n;
        // A failed wait aborts only while bytes are still queued; a false return with an empty
        // buffer means everything went out.
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))) &&
            socket.bytesToWrite() > 0)
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(1, deadline.remainingTime())));
    return true;
}

bool LocalChannelClient::SendCopyData(const QString& serverName, int kind, const QByteArray& bytes,
                                      int timeoutMs) {
    const QByteArray frame = LocalFrame::EncodeCopyData(kind, bytes);
    return !frame.isEmpty() && Send(serverName, frame, timeoutMs);
}

} // namespace lk
