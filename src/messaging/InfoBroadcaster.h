#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace lk {

// After a registration: waits, then broadcasts the detector-information request three times,
// one gap apart. Runs from a timer on its own thread (the link's); stopping it skips every
// step still to come.
class InfoBroadcaster : public QObject {
    Q_OBJECT
public:
    static constexpr int kBroadcasts = 3;

    explicit InfoBroadcaster(std::function<void()> broadcast, QObject* parent = nullptr);

    // Starts over: the first broadcast after `firstDelayMs`, the others `gapMs` apart.
    void Start(int firstDelayMs, int gapMs);
    void Stop();
    bool Running() const { return timer_.isActive(); }

signals:
    // The last broadcast has gone out, or the broadcasts were stopped.
    void finished();

private:
    void Broadcast();

    std::function<void()> broadcast_;
    QTimer timer_;
    int gapMs_ = 0;
    int sent_ = 0;
};

} // namespace lk
