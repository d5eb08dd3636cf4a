#pragma once
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

namespace lk {

// Makes the session tool-bar button blink while session data arrives: posts the blink step
// 0..8 to the main window with a pause after each, then the final step, one blink at a time.
class SessionButtonBlinker : public QThread {
public:
    static constexpr int kSteps = 9;
    static constexpr qint64 kDoneStep = 1024;
    static constexpr int kStepMs = 500;

    using Post = std::function<void(qint64 step)>;
    using Sleep = std::function<void(int ms)>;

    // `ready` is the blink-ready flag, false while it runs (shared: the worker may outlive
    // its starter); `sleep` defaults to a thread
    // sleep.
    SessionButtonBlinker(std::shared_ptr<std::atomic<bool>> ready, Post post, Sleep sleep = {});

    // Starts a blink unless one is running; true when it started one. The worker frees
    // itself when done.
    static bool StartIfReady(std::shared_ptr<std::atomic<bool>> ready, Post post, Sleep sleep = {});

    // The steps, on the calling thread.
    static void Blink(const Post& post, const Sleep& sleep);

protected:
    void run() override;

private:
    std::shared_ptr<std::atomic<bool>> ready_;
    Post post_;
    Sleep sleep_;
};

} // namespace lk
