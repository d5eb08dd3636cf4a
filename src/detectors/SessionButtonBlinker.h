#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace lk {

// Makes the session tool-bar button blink while session data arrives: hands over the blink
// steps 0..8 one step apart, then, one step after the last, the final step; one blink at a
// time. Driven by a timer on the calling thread.
class SessionButtonBlinker : public QObject {
public:
    static constexpr int kSteps = 9;
    static constexpr qint64 kDoneStep = 1024;
    static constexpr int kStepMs = 500;

    using Post = std::function<void(qint64 step)>;

    explicit SessionButtonBlinker(Post post, QObject* parent = nullptr);

    // Starts a blink unless one is running; true when it started one. The first step is
    // handed over at once.
    bool Start();
    bool Blinking() const { return timer_.isActive(); }

    // The time between two steps (shorter in tests); read when a blink starts.
    int stepMs = kStepMs;

private:
    void Step();

    Post post_;
    QTimer timer_;
    int next_ = 0;
};

} // namespace lk
