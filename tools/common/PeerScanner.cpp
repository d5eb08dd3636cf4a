/*
 * Cuts a peer's byte stream into TOI frames inside one buffer of four message limits plus a byte
 * for a NUL. Commit adds what was read and runs Scan, which finds markers, reads the four-digit
 * size, checks the terminator and hands each whole frame to the sink in place. Every way out of
 * Scan goes through Keep, which moves the unfinished tail to the front and caps it at the message
 * limit. Bytes and frames that are given up are only counted.
 */
#include "common/PeerScanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lk::tools {

namespace {
constexpr std::string_view kMarker = "version:2\r\ntype:";
constexpr std::string_view kTerminator = "\r\n\r\n";

// Returns an absolute index into buf, or npos when the range is empty or lacks the text.
size_t Find(const char* buf, size_t from, size_t end, std::string_view what) {
    if (from >= end)
        return std::string_view::npos;
    const size_t at = std::string_view(buf + from, end - from).find(what);
    return at == std::string_view::npos ? at : from + at;
}
} // namespace

PeerScanner::PeerScanner(Sink sink, size_t messageBytes)
    : sink_(std::move(sink)), messageBytes_(messageBytes),
      buffer_(messageBytes * 4 + 1, '\0') {}

void PeerScanner::Feed(const char* data, size_t length) {
    while (length > 0) {
        // Each Commit leaves at most the message limit held, so the next step always has at least
        // three limits of room.
        const size_t n = std::min(length, FreeSpace());
        std::memcpy(WritePosition(), data, n);
        Commit(n);
        data += n;
        length -= n;
    }
}

void PeerScanner::Commit(size_t received) {
    received = std::min(received, FreeSpace());
    if (received == 0)
        return;
    fill_ += received;
    Scan();
}

void PeerScanner::Scan() {
    constexpr size_t npos = std::string_view::npos;
    char* buf = buffer_.data();
    size_t scan = 0;
    for (;;) {
        const size_t end = fill_;
        size_t start = Find(buf, scan, end, kMarker);
        if (start == npos) {
            // Only a marker cut by the end of the read can still become a frame.
            const size_t from =
                end > kMarker.size() ? std::max(scan, end - kMarker.size() + 1) : scan;
            droppedBytes_ += from - scan;
            return Keep(from);
        }
        if (start > scan)
            droppedBytes_ += start - scan;
        const size_t sizeKey = Find(buf, start, end, "size");
        if (sizeKey == npos)
            return Keep(start);
        // A second marker before "size" means the first frame broke off; scanning resumes at the
        // second.
        const size_t next = Find(buf, start + kMarker.size(), end, kMarker);
        if (next != npos && next < sizeKey) {
            ++malformed_; // the first marker began a broken frame
            droppedBytes_ += next - start;
            scan = next;
            continue;
        }
        const size_t dataKey = Find(buf, sizeKey, end, "data");
        if (dataKey == npos)
            return Keep(start);

        // The value lies between "size" plus five characters and the two bytes before "data".
        // Example: sizeKey 30 and dataKey 41 give digits at 35..38; a size of 20 puts frameEnd at
        // 61.
        const size_t valueBegin = sizeKey + 5;
        const size_t valueEnd = dataKey >= 2 ? dataKey - 2 : 0;
        bool bad = valueEnd < valueBegin || valueEnd - valueBegin > kMaxSizeDigits;
        size_t total = 0;
        if (!bad) {
            size_t size = 0;
            // Digits are read only until the first non-digit, so trailing text in the value is
            // ignored rather than refused.
            for (size_t i = valueBegin; i < valueEnd && buf[i] >= '0' && buf[i] <= '9'; ++i)
                size = size * 10 + size_t(buf[i] - '0');
            const size_t frameEnd = dataKey + size;
            total = frameEnd - start;
            if (size < kMinSize) {
                bad = true;
            } else if (total > messageBytes_) {
                // An oversized frame is not waited for: scanning skips past its marker only, so a
                // marker inside its body can still start a frame.
                ++oversized_;
                droppedBytes_ += kMarker.size();
                scan = start + kMarker.size();
                continue;
            } else if (frameEnd > end) {
                return Keep(start); // the rest is still on its way
            } else if (std::memcmp(buf + frameEnd - 4, kTerminator.data(), 4) != 0) {
                bad = true;
            }
        }
        if (bad) {
            ++malformed_;
            droppedBytes_ += kMarker.size();
            scan = start + kMarker.size();
            continue;
        }
        // The terminating NUL goes at start + total, which never passes fill_, and the buffer's
        // extra byte keeps that inside the vector; the saved byte is restored after the sink
        // returns.
        const char saved = buf[start + total];
        buf[start + total] = '\0';
        ++delivered_;
        sink_(buf + start, total);
        buf[start + total] = saved;
        scan = start + total;
    }
}

void PeerScanner::Keep(size_t from) {
    from = std::min(from, fill_);
    size_t count = fill_ - from;
    // Text without a frame's size or data keys can grow past one message; then only the last
    // kKeptTail bytes survive. Example: with 8192 and 9000 held, 8968 are dropped and 32 kept.
    if (count > messageBytes_) {
        droppedBytes_ += count - kKeptTail;
        from = fill_ - kKeptTail;
        count = kKeptTail;
    }
    std::memmove(buffer_.data(), buffer_.data() + from, count);
    fill_ = count;
    // Keeps the held bytes NUL-terminated for the next Find.
    buffer_[fill_] = '\0';
}

} // namespace lk::tools
