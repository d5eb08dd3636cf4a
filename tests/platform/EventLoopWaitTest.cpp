// Waits in the event loop: what ends them, that events flow and the processor rests meanwhile,
// and that the thread knows while one runs.
#include "platform/EventLoopWait.h"
#include "PlatformTestApp.h"
#include "QtTestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using namespace lk;
using Outcome = EventLoopWait::Outcome;
using lk::test::ProcessCpuMs;

namespace {

// A thread that sets the flag after a while and then ends.
class LateSetter : public QThread {
public:
    explicit LateSetter(std::atomic<bool>& flag) : flag_(flag) {}

protected:
    void run() override {
        msleep(100);
        flag_ = true;
    }

private:
    std::atomic<bool>& flag_;
};

} // namespace

TEST(EventLoopWait, EndsWhenTheConditionIsSeenOrAtTheLimit) {
    lk::test::EnsureGuiApp();
    struct Case {
        const char* name;
        bool setAtOnce;  // the condition holds before the wait
        int setAfterMs;  // a timer sets it (negative: never)
        bool fromThread; // a thread sets it and announces its end
        int pollMs;      // 0: no polling
        int limitMs;
        Outcome outcome;
        int minMs; // the wait lasts at least this long
        int maxMs; // and well under this
    };
    const Case cases[] = {
        {"holds already", true, -1, false, 0, 5000, Outcome::Reached, 0, 1000},
        {"announced by another thread", false, -1, true, 0, 5000, Outcome::Reached, 90, 4000},
        {"seen by polling", false, 100, false, 10, 5000, Outcome::Reached, 90, 4000},
        {"never", false, -1, false, 10, 300, Outcome::TimedOut, 300, 4000},
        // Nobody looks before the limit, which looks once more.
        {"seen at the limit", false, 50, false, 0, 300, Outcome::Reached, 300, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> flag{c.setAtOnce};
        LateSetter setter(flag);
        bool eventHandled = false;
        QObject scope; // ends the timers left over with this case
        QTimer::singleShot(0, &scope, [&] { eventHandled = true; });
        if (c.setAfterMs >= 0)
            QTimer::singleShot(c.setAfterMs, &scope, [&] { flag = true; });
        EventLoopWait wait([&] { return flag.load(); });
        if (c.pollMs > 0)
            wait.PollEvery(c.pollMs);
        if (c.fromThread) {
            wait.WakeOn(&setter, &QThread::finished);
            setter.start();
        }
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(wait.Run(c.limitMs), c.outcome);
        const qint64 took = clock.elapsed();
        EXPECT_GE(took, c.minMs);
        EXPECT_LT(took, c.maxMs);
        // A condition that holds already ends the wait before any event is handled.
        EXPECT_EQ(eventHandled, !c.setAtOnce);
        setter.wait();
    }
}

TEST(EventLoopWait, ALongWaitLetsEventsThroughAndLeavesTheProcessorAlone) {
    lk::test::EnsureGuiApp();
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(50);
    struct Case {
        const char* name;
        std::function<void()> wait;
    };
    const Case cases[] = {
        {"polled condition",
         [] {
             EventLoopWait wait([] { return false; });
             wait.PollEvery(10);
             EXPECT_EQ(wait.Run(2000), Outcome::TimedOut);
         }},
        {"pause", [] { EventLoopWait::Pause(2000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ticks = 0;
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = ProcessCpuMs();
        c.wait();
        const qint64 cpu = ProcessCpuMs() - cpuBefore;
        const qint64 elapsed = wall.elapsed();
        EXPECT_GE(elapsed, 2000);
        // A spinning wait takes a whole core; this one sleeps between its looks.
        EXPECT_LT(cpu, elapsed / 2) << cpu << " ms of processor time in " << elapsed << " ms";
        EXPECT_GE(ticks, 10); // the other timer kept running (about 40 ticks)
    }
}

TEST(EventLoopWait, TheThreadKnowsWhileAWaitRuns) {
    lk::test::EnsureGuiApp();
    EXPECT_FALSE(EventLoopWait::InProgress());
    std::vector<bool> seen;
    QTimer::singleShot(20, [&] {
        seen.push_back(EventLoopWait::InProgress());
        EventLoopWait::Pause(20); // a wait inside the wait
        seen.push_back(EventLoopWait::InProgress());
    });
    EventLoopWait::Pause(200);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(EventLoopWait::InProgress());
}
