/*
 * Blocks the caller in a nested QEventLoop until the predicate holds, a single-shot limit fires,
 * or the application ends all loops. Finish records only the first outcome and quits; a
 * thread-local count raised around exec lets InProgress report nested waits.
 */
#include "platform/EventLoopWait.h"

namespace lk {

namespace {
// How many waits are running on this thread, one inside the other.
thread_local int runningWaits = 0;

struct RunningWait {
    RunningWait() { ++runningWaits; }
    ~RunningWait() { --runningWaits; }
    RunningWait(const RunningWait&) = delete;
    RunningWait& operator=(const RunningWait&) = delete;
};
} // namespace

EventLoopWait::EventLoopWait(std::function<bool()> reached) : reached_(std::move(reached)) {
    QObject::connect(&poll_, &QTimer::timeout, &loop_, [this] { Check(); });
}

void EventLoopWait::PollEvery(int ms) {
    poll_.setInterval(qMax(1, ms));
}

EventLoopWait::Outcome EventLoopWait::Run(int limitMs) {
    // Reset so one object can run again; Ended stays the result when exec returns without Finish,
    // as when the application quits.
    finished_ = false;
    outcome_ = Outcome::Ended;
    if (reached_ && reached_())
        return Outcome::Reached;

    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer); // time-outs keep their length, not 5% less
    QObject::connect(&limit, &QTimer::timeout, &loop_, [this] {
        Finish(reached_ && reached_() ? Outcome::Reached : Outcome::TimedOut);
    });
    if (limitMs >= 0)
        limit.start(limitMs);
    // QTimer's default interval is 0, so without PollEvery only the limit and WakeOn signals
    // trigger a check.
    if (poll_.interval() > 0 && reached_)
        poll_.start();

    {
        const RunningWait running;
        loop_.exec();
    }
    poll_.stop();
    return outcome_;
}

void EventLoopWait::Check() {
    if (!finished_ && reached_ && reached_())
        Finish(Outcome::Reached);
}

void EventLoopWait::Finish(Outcome outcome) {
    if (finished_)
        return;
    finished_ = true;
    outcome_ = outcome;
    loop_.quit();
}

void EventLoopWait::Pause(int ms) {
    EventLoopWait(nullptr).Run(qMax(0, ms));
}

bool EventLoopWait::InProgress() {
    return runningWaits > 0;
}

} // namespace lk
