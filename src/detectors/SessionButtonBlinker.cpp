#include "detectors/SessionButtonBlinker.h"

namespace lk {

SessionButtonBlinker::SessionButtonBlinker(Post post, QObject* parent)
    : QObject(parent), post_(std::move(post)) {
    // Each pause is a whole step, counted from the step before it (a repeating timer would
    // keep its schedule and shorten the pause after a late step).
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SessionButtonBlinker::Step);
}

bool SessionButtonBlinker::Start() {
    if (timer_.isActive())
        return false;
    next_ = 0;
    timer_.setInterval(stepMs);
    Step();
    return true;
}

void SessionButtonBlinker::Step() {
    if (next_ < kSteps) {
        timer_.start(); // armed first: the blink runs while the step is handed over
        if (post_)
            post_(next_);
        ++next_;
        return;
    }
    if (post_)
        post_(kDoneStep);
}

} // namespace lk
