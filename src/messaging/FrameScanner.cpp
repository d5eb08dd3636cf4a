/*
 * Collects received bytes in one fixed buffer and cuts out messages that start with the version-2
 * marker and end where their size field says. Feed and Commit append bytes and call Scan, which
 * hands each complete message to the sink and always leaves through Keep, moving what is left to
 * the front. Keep holds at most the message limit (at most 8192 of 12000 bytes), so every Commit
 * leaves free space and Feed always makes progress.
 */
#include "messaging/FrameScanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lk {

namespace {
constexpr std::string_view kMarker = "version:2\r\ntype:";

// Position of `what` in [from, end) of `buf`, or npos.
size_t Find(const char* buf, size_t from, size_t end, std::string_view what) {
    if (from >= end)
        return std::string_view::npos;
    const size_t at = std::string_view(buf + from, end - from).find(what);
    return at == std::string_view::npos ? at : from + at;
}
} // namespace

void FrameScanner::Feed(const char* data, size_t length) {
    while (length > 0) {
        const size_t n = std::min(length, FreeSpace());
        std::memcpy(WritePosition(), data, n);
        Commit(n);
        data += n;
        length -= n;
    }
}

void FrameScanner::Commit(size_t received) {
    if (fill_ > kReceiveBytes)
        fill_ = scan_ = 0;
    // Clamping to the free space keeps the NUL written after the data inside the buffer's extra
    // byte.
    received = std::min(received, kReceiveBytes - fill_);
    if (received == 0)
        return;
    fill_ += received;
    buffer_[fill_] = '\0';
    Scan();
}

void FrameScanner::Scan() {
    constexpr size_t npos = std::string_view::npos;
    for (;;) {
        const size_t end = fill_;
        size_t start = Find(buffer_, scan_, end, kMarker);
        if (start == npos)
            return Keep(scan_);
        const size_t next = Find(buffer_, start + kMarker.size(), end, kMarker);
        const size_t sizeKey = Find(buffer_, start, end, "size");
        if (sizeKey == npos)
            return Keep(start);
        // A second marker before the size key means the first message lost its header, so scanning
        // goes on from the second.
        if (next != npos && next < sizeKey)
            start = next; // the first marker began a broken message
        const size_t dataKey = Find(buffer_, sizeKey, end, "data");
        if (dataKey == npos)
            return Keep(start);

        bool skip = false, tooLong = false;
        size_t total = 0;
        // The digits lie between "size:" and the CRLF before "data", and the size counts from the
        // data key: with the data key at 80 and size 20, the message ends at 100 and bytes 96 to
        // 99 must be the terminator.
        const size_t valueBegin = sizeKey + 5;
        const size_t valueEnd = dataKey >= 2 ? dataKey - 2 : 0;
        if (valueEnd < valueBegin || valueEnd - valueBegin > kMaxSizeDigits) {
            skip = true;
        } else {
            size_t size = 0;
            for (size_t i = valueBegin; i < valueEnd && buffer_[i] >= '0' && buffer_[i] <= '9'; ++i)
                size = size * 10 + size_t(buffer_[i] - '0');
            const size_t messageEnd = dataKey + size;
            total = messageEnd - start;
            if (size < kMinSize) {
                skip = true;
            } else if (total > messageLimit_) {
                skip = tooLong = true; // can never be held
            } else if (messageEnd > end) {
                return Keep(start); // the rest of this message is still on its way
            } else if (std::memcmp(buffer_ + messageEnd - 4, "\r\n\r\n", 4) != 0) {
                skip = true;
            }
        }
        if (skip) {
            ++(tooLong ? oversized_ : malformed_);
            // Only the marker is passed over, so a real message starting inside the skipped text
            // is still found.
            scan_ = start + kMarker.size();
            continue;
        }

        // Deliver a copy, so that nested reads during the sink may move the buffer.
        char message[kLargestMessage + 1];
        std::memcpy(message, buffer_ + start, total);
        message[total] = '\0';
        scan_ = start + total;
        ++delivered_;
        if (scan_ >= fill_)
            fill_ = scan_ = 0; // nothing more received
        sink_(message, total);
    }
}

void FrameScanner::Keep(size_t from) {
    from = std::min(from, fill_);
    size_t count = fill_ - from;
    // A message starting in held text longer than the limit could never be delivered; with a 3072
    // limit, 4000 held bytes drop 3968, and the 32-byte tail lets a marker split across reads
    // still match.
    if (count > messageLimit_) {
        droppedBytes_ += count - kKeptTail;
        from = fill_ - kKeptTail;
        count = kKeptTail;
    }
    std::memmove(buffer_, buffer_ + from, count);
    fill_ = count;
    scan_ = 0;
    buffer_[fill_] = '\0';
}

} // namespace lk
