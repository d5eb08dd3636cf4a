#pragma once
#include <cstddef>
#include <functional>
#include <vector>

namespace lk::tools {

// Finds complete TOI frames in the byte stream of a peer connection. The rules are those of the
// console's scanner (a frame starts at "version:2\r\ntype:", its "size" value has at most four
// digits and counts from the "data" key through the "\r\n\r\n" terminator), but the limits suit
// the peers: they must take the console's largest frames (text bodies up to its 8072-byte send
// buffer, file blocks of 3072 bytes plus header), which the console itself never receives.
//
// Text that can never become a frame is dropped and counted; a frame that announces more than
// the message limit is skipped and counted as oversized. The sink gets a pointer into the
// scanner's buffer, NUL-terminated for the duration of the call; it must not feed this scanner.
class PeerScanner {
public:
    static constexpr size_t kDefaultMessageBytes = 8192;
    static constexpr size_t kMaxSizeDigits = 4;
    static constexpr size_t kMinSize = 9;
    static constexpr size_t kKeptTail = 32;

    using Sink = std::function<void(const char* frame, size_t length)>;

    explicit PeerScanner(Sink sink, size_t messageBytes = kDefaultMessageBytes);

    // Where the next read goes and how much it may bring (never 0).
    char* WritePosition() { return buffer_.data() + fill_; }
    size_t FreeSpace() const { return buffer_.size() - 1 - fill_; }
    // Accounts `received` bytes written at WritePosition() and delivers the frames found.
    void Commit(size_t received);
    // Copies `length` bytes in as many steps as the free space needs.
    void Feed(const char* data, size_t length);

    size_t Held() const { return fill_; }
    size_t MessageLimit() const { return messageBytes_; }
    size_t Delivered() const { return delivered_; }
    size_t Malformed() const { return malformed_; }
    size_t Oversized() const { return oversized_; }
    size_t DroppedBytes() const { return droppedBytes_; }

private:
    void Scan();
    void Keep(size_t from);

    Sink sink_;
    size_t messageBytes_;
    std::vector<char> buffer_;
    size_t fill_ = 0;
    size_t delivered_ = 0;
    size_t malformed_ = 0;
    size_t oversized_ = 0;
    size_t droppedBytes_ = 0;
};

} // namespace lk::tools
