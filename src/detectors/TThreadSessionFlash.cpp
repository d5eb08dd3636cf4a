/*
 * Runs a short blink sequence on a worker thread, guarded by a shared ready flag so that one
 * sequence runs at a time. StartIfReady claims the flag by swapping true for false and starts a
 * new thread that deletes itself. run posts each step with a pause between steps, then posts the
 * done step and sets the flag back to true.
 */
#include "detectors/TThreadSessionFlash.h"

namespace lk {

TThreadSessionFlash::TThreadSessionFlash(std::shared_ptr<std::atomic<bool>> ready, Post post,
                                         Sleep sleep)
    : ready_(std::move(ready)), post_(std::move(post)), sleep_(std::move(sleep)) {
    if (!sleep_)
        sleep_ = [](int ms) { QThread::msleep(ulong(ms)); };
    // The thread object frees itself once it finishes, so no caller keeps or deletes the pointer.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

bool TThreadSessionFlash::StartIfReady(std::shared_ptr<std::atomic<bool>> ready, Post post,
                                       Sleep sleep) {
    bool expected = true;
    // If another caller has already cleared the flag, the exchange fails and no thread starts. A
    // null flag also starts nothing.
    if (!ready || !ready->compare_exchange_strong(expected, false))
        return false;
    (new TThreadSessionFlash(ready, std::move(post), std::move(sleep)))->start();
    return true;
}

void TThreadSessionFlash::Blink(const Post& post, const Sleep& sleep) {
    for (int step = 0; step < kSteps; ++step) {
        post(step);
        sleep(kStepMs);
    }
    post(kDoneStep);
}

void TThreadSessionFlash::run() {
    Blink(post_, sleep_);
    *ready_ = true;
}

} // namespace lk
