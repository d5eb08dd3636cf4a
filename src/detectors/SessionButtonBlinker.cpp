#include "detectors/SessionButtonBlinker.h"

namespace lk {

SessionButtonBlinker::SessionButtonBlinker(Post post, QObject* parent)
    : QObject(parent), post_(std::move(post)) {
    connect(&timer_, &QTimer::timeout, this, &SessionButtonBlinker::Step);
}

bool SessionButtonBlinker::Start() {
    if (timer_.isActive())
        return false;
    next_ = 0;
    timer_.start(stepMs);
    Step();
    return true;
}

void SessionButtonBlinker::Step() {
    if (next_ < kSteps) {
        if (post_)
            post_(next_);
        ++next_;
        return;
    }
    timer_.stop();
    if (post_)
        post_(kDoneStep);
}

} // namespace lk
