#pragma once
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lk {

// What the main thread and the transfer worker tell each other: the acknowledgements of the
// announcement and of the block in flight, the request to stop, whether the link is up and
// whether the worker has finished.
class TransferSignals {
public:
    void AcknowledgeAnnouncement() { Set(announced_); }
    void AcknowledgeBlock() { Set(blockAcknowledged_); }
    void RequestStop() { Set(stop_); }

    bool Announced() const {
        std::lock_guard lock(lock_);
        return announced_;
    }
    bool StopRequested() const {
        std::lock_guard lock(lock_);
        return stop_;
    }
    void ClearAnnounced() {
        std::lock_guard lock(lock_);
        announced_ = false;
    }
    void ClearBlockAcknowledged() {
        std::lock_guard lock(lock_);
        blockAcknowledged_ = false;
    }

    // Sleeps up to `ms` or until the announcement is acknowledged or a stop is asked for.
    void WaitForAnnouncement(int ms) {
        std::unique_lock lock(lock_);
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return announced_ || stop_; });
    }
    // Waits until the block in flight is acknowledged (true, the event reset) or `abandoned`
    // says the transfer is given up (false); looks again every `sliceMs`.
    template <typename Abandoned> bool WaitForBlock(int sliceMs, Abandoned abandoned) {
        std::unique_lock lock(lock_);
        for (;;) {
            if (blockAcknowledged_) {
                blockAcknowledged_ = false;
                return true;
            }
            if (stop_)
                return false;
            lock.unlock();
            const bool given = abandoned();
            lock.lock();
            if (given && !blockAcknowledged_)
                return false;
            wake_.wait_for(lock, std::chrono::milliseconds(sliceMs),
                           [&] { return blockAcknowledged_ || stop_; });
        }
    }

    std::atomic<bool> linkUp{true};
    std::atomic<bool> finished{false};
    std::atomic<bool> initialisationFailed{false};

private:
    void Set(bool& flag) {
        {
            std::lock_guard lock(lock_);
            flag = true;
        }
        wake_.notify_all();
    }

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool announced_ = false;
    bool blockAcknowledged_ = false;
    bool stop_ = false;
};

} // namespace lk
