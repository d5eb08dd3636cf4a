#pragma once
#include <QObject>
#include <QString>

class QTimer;

namespace lk {

class DetectorLink;

// The waits between attempts to reach the message service again: the first, then doubling,
// never more than the longest.
class ReconnectBackoff {
public:
    explicit ReconnectBackoff(int firstMs = 1000, int longestMs = 30000)
        : firstMs_(firstMs), longestMs_(longestMs), nextMs_(firstMs) {}
    // The wait before the next attempt; each call doubles the one after it.
    int Next();
    void Reset() { nextMs_ = firstMs_; }

private:
    int firstMs_;
    int longestMs_;
    int nextMs_;
};

// Brings the connection to the message service back by itself. After the connection closes or
// cannot be made it tries again after a back-off, registering anew each time, until the link
// is up or the operator chose to disconnect; the operator's reconnect always tries at once.
class LinkReconnector : public QObject {
    Q_OBJECT
public:
    explicit LinkReconnector(DetectorLink& link, ReconnectBackoff backoff = ReconnectBackoff(),
                             QObject* parent = nullptr);

    // The operator disconnected: no further attempts until OperatorReconnect.
    void OperatorDisconnected();
    // The operator asked to reconnect: a new connection now (also over a live one), then the
    // back-off again if it fails.
    void OperatorReconnect();
    // One attempt now unless the link is up (the timer).
    void TryNow();

    bool Waiting() const;
    int Attempts() const { return attempts_; }

signals:
    // What the status bar says: the wait before the next attempt, or empty once connected.
    void statusChanged(const QString& text);

private:
    void Attempt();
    void OnConnectionLost();
    void ScheduleNext();

    DetectorLink& link_;
    ReconnectBackoff backoff_;
    QTimer* timer_;
    bool operatorDisconnected_ = false;
    bool attempting_ = false;
    int attempts_ = 0;
};

} // namespace lk
