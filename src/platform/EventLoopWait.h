#pragma once
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

namespace lk {

// A wait on the calling thread that keeps its events flowing: a nested QEventLoop that ends
// once a condition holds, once the time limit has passed, or once the thread's event loops
// are told to end (the program quits). The condition is looked at when a wake-up arrives, a
// chosen signal or a polling timer; between wake-ups the thread sleeps in the event
// dispatcher, so a wait costs next to no processor time.
//
// While a wait runs, socket events, timers and the operator's input are handled inside it; the
// console therefore refuses further commands and its exit until every wait has ended
// (InProgress()).
class EventLoopWait {
public:
    enum class Outcome {
        Reached,  // the condition holds
        TimedOut, // the limit passed first
        Ended,    // the thread's event loops were told to end
    };

    // `reached` empty: the wait only ends by its limit.
    explicit EventLoopWait(std::function<bool()> reached = {});
    EventLoopWait(const EventLoopWait&) = delete;
    EventLoopWait& operator=(const EventLoopWait&) = delete;

    // Looks at the condition every `ms` as well, for a condition no signal announces.
    void PollEvery(int ms);
    // Looks at the condition whenever `sender` emits `signal`, from whatever thread.
    template <typename Sender, typename Signal> void WakeOn(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &loop_, [this] { Check(); });
    }

    // Waits until the condition holds, or at most `limitMs` (negative: no limit). A condition
    // that holds already ends the wait before any event is handled.
    Outcome Run(int limitMs);

    // Waits `ms` with events flowing.
    static void Pause(int ms);
    // A wait is running on the calling thread (possibly below others).
    static bool InProgress();

private:
    void Check();
    void Finish(Outcome outcome);

    std::function<bool()> reached_;
    QEventLoop loop_;
    QTimer poll_;
    Outcome outcome_ = Outcome::Ended;
    bool finished_ = false;
};

} // namespace lk
