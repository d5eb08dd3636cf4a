/*
 * Sends three detector-information broadcasts from one single-shot timer, re-armed after each, and
 * emits finished after the last or when stopped while one is pending.
 */
#include "messaging/InfoBroadcaster.h"

namespace lk {

InfoBroadcaster::InfoBroadcaster(std::function<void()> broadcast, QObject* parent)
    : QObject(parent), broadcast_(std::move(broadcast)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &InfoBroadcaster::Broadcast);
}

void InfoBroadcaster::Start(int firstDelayMs, int gapMs) {
    gapMs_ = gapMs;
    sent_ = 0;
    timer_.start(qMax(0, firstDelayMs));
}

void InfoBroadcaster::Stop() {
    // Stopping when idle, or after the last broadcast, emits nothing, so no run emits finished
    // twice.
    if (!timer_.isActive())
        return;
    timer_.stop();
    emit finished();
}

void InfoBroadcaster::Broadcast() {
    if (broadcast_)
        broadcast_();
    if (++sent_ < kBroadcasts)
        timer_.start(qMax(0, gapMs_));
    else
        emit finished();
}

} // namespace lk
