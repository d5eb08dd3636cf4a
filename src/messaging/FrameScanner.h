#pragma once
#include <cstddef>
#include <functional>

namespace lk {

// Cuts complete messages out of the received byte stream. The receive buffer is a limit on
// what is held unparsed: every read is scanned before anything is dropped, a message whose
// end has not arrived yet is kept for the next read, and only text that can never become a
// message is discarded (beyond 3072 bytes without a message, all but the last 32 bytes).
//
// Re-entrant: the sink may run a nested event loop that feeds more bytes; the scan state is
// updated before the sink is called and read again after it returns.
class FrameScanner {
public:
    static constexpr size_t kReceiveBytes = 12000;
    static constexpr size_t kMessageBytes = 3072;   // the console's limit
    static constexpr size_t kLargestMessage = 8192; // the peers', who receive the console's frames
    static constexpr size_t kKeptTail = 32;
    static constexpr size_t kMaxSizeDigits = 4;
    static constexpr size_t kMinSize = 9;

    // Called once per complete message (from "version:" through its terminator).
    using Sink = std::function<void(const char* message, size_t length)>;

    // `messageLimit` is the longest message that is delivered (at most kLargestMessage).
    explicit FrameScanner(Sink sink, size_t messageLimit = kMessageBytes)
        : sink_(std::move(sink)),
          messageLimit_(messageLimit < kLargestMessage ? messageLimit : kLargestMessage) {}

    // Where the next read goes and how much it may bring.
    char* WritePosition() { return buffer_ + fill_; }
    size_t FreeSpace() const { return kReceiveBytes - fill_; }
    // Accounts `received` bytes written at WritePosition() and scans them.
    void Commit(size_t received);
    // Copies `length` bytes in as many reads as the free space needs, scanning each.
    void Feed(const char* data, size_t length);

    size_t Held() const { return fill_; }
    const char* HeldBytes() const { return buffer_; }
    void Reset() { fill_ = scan_ = 0; }

    size_t MessageLimit() const { return messageLimit_; }
    // Counters for diagnostics.
    size_t Delivered() const { return delivered_; }
    size_t Malformed() const { return malformed_; }       // skipped at a broken header or end
    size_t Oversized() const { return oversized_; }       // skipped as longer than the limit
    size_t DroppedBytes() const { return droppedBytes_; } // text that could never be a message

private:
    void Scan();
    void Keep(size_t from);

    Sink sink_;
    size_t messageLimit_;
    char buffer_[kReceiveBytes + 1] = {};
    size_t fill_ = 0; // bytes held, from buffer_
    size_t scan_ = 0; // next byte to scan
    size_t delivered_ = 0;
    size_t malformed_ = 0;
    size_t oversized_ = 0;
    size_t droppedBytes_ = 0;
};

} // namespace lk
