#include "detectors/SessionButtonBlinker.h"

namespace lk {

SessionButtonBlinker::SessionButtonBlinker(std::shared_ptr<std::atomic<bool>> ready, Post post,
                                         Sleep sleep)
    : ready_(std::move(ready)), post_(std::move(post)), sleep_(std::move(sleep)) {
    if (!sleep_)
        sleep_ = [](int ms) { QThread::msleep(ulong(ms)); };
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

bool SessionButtonBlinker::StartIfReady(std::shared_ptr<std::atomic<bool>> ready, Post post,
                                       Sleep sleep) {
    bool expected = true;
    if (!ready || !ready->compare_exchange_strong(expected, false))
        return false;
    (new SessionButtonBlinker(ready, std::move(post), std::move(sleep)))->start();
    return true;
}

void SessionButtonBlinker::Blink(const Post& post, const Sleep& sleep) {
    for (int step = 0; step < kSteps; ++step) {
        post(step);
        sleep(kStepMs);
    }
    post(kDoneStep);
}

void SessionButtonBlinker::run() {
    Blink(post_, sleep_);
    *ready_ = true;
}

} // namespace lk
