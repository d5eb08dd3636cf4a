/*
 * Drives FrameScanner, which takes bytes in chunks of any size and passes each complete frame,
 * byte for byte, to its sink callback. Cases cut frames at awkward points and send malformed size
 * lines and headers that must be skipped while the next good frame is still found. Others send a
 * stream many times the receive buffer, junk that gets trimmed, frames too large to copy, random
 * chunking, and a sink that feeds more bytes while it is being called.
 */
#include "messaging/FrameScanner.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace lk;

namespace {
// size defaults to body length + 9. sizeText lets a case write a wrong or oddly written size.
std::string Frame(const std::string& body, int type = 1, const std::string& sizeText = "") {
    const std::string size = sizeText.empty() ? std::to_string(body.size() + 9) : sizeText;
    return "version:2\r\ntype:" + std::to_string(type) +
           "\r\nmsgid:1\r\nsip:167838211\r\nsobj:1\r\ndip:2130706433\r\ndobj:6\r\nsize:" + size +
           "\r\ndata:" + body + "\r\n\r\n";
}

// got is declared before scanner, so it exists before the sink that appends to it can run.
struct Collector {
    std::vector<std::string> got;
    FrameScanner scanner{[this](const char* m, size_t n) { got.emplace_back(m, n); }};
};
} // namespace

TEST(FrameScanner, ReadSequences) {
    const std::string a = Frame("a:1\r\n", 1);
    const std::string b = Frame("b:2\r\n", 2);
    const std::string empty = Frame("", 3);
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::string> expected;
    };
    // Each malformed frame must be dropped while the following frame b still arrives. "00012" is
    // refused for having five digits even though 12 = 3 + 9 is right, and 8 is below the 9 an
    // empty body needs. A stray "version:1" line with no type line, or a frame cut off after
    // "msg", is passed over to the next "version:" marker.
    const std::vector<Case> cases = {
        {"two frames in one read", {a + b}, {a, b}},
        {"split inside the header", {a.substr(0, 13), a.substr(13)}, {a}},
        {"split inside the marker", {a.substr(0, 5), a.substr(5)}, {a}},
        {"split after the data key",
         {a.substr(0, a.find("data:") + 6), a.substr(a.find("data:") + 6)},
         {a}},
        {"split before the terminator", {a.substr(0, a.size() - 2), a.substr(a.size() - 2)}, {a}},
        {"empty body has size 9", {empty}, {empty}},
        {"size 8 is rejected", {Frame("", 4, "8") + b}, {b}},
        {"five size digits are skipped", {Frame("abc", 5, "00012") + b}, {b}},
        {"size missing the terminator", {Frame("abcdef", 6, "13") + b}, {b}},
        {"text before the marker is ignored", {"garbage\r\n\r\nversion:1\r\n" + a}, {a}},
        {"type line must follow version",
         {"version:2\r\nmsgid:1\r\ntype:1\r\nsize:9\r\ndata:\r\n\r\n" + b},
         {b}},
        {"broken message before a good one", {"version:2\r\ntype:1\r\nmsg" + a}, {a}},
    };
    for (const auto& c : cases) {
        Collector col;
        for (const auto& r : c.reads)
            col.scanner.Feed(r.data(), r.size());
        EXPECT_EQ(col.got, c.expected) << c.name;
    }
}

// 200 frames of several hundred bytes exceed four receive buffers in a single Feed. Held() of 0
// shows nothing is left buffered after the last frame.
TEST(FrameScanner, BurstLargerThanTheBufferIsDeliveredWhole) {
    std::string stream;
    std::vector<std::string> frames;
    for (int i = 0; i < 200; ++i) {
        frames.push_back(Frame("n:" + std::to_string(i) + "\r\n" + std::string(250, 'p') + "\r\n"));
        stream += frames.back();
    }
    ASSERT_GT(stream.size(), 4 * FrameScanner::kReceiveBytes);
    Collector col;
    col.scanner.Feed(stream.data(), stream.size());
    EXPECT_EQ(col.got, frames);
    EXPECT_EQ(col.scanner.Held(), 0u);
}

// With no marker anywhere, 3073 held bytes are cut to their last 32, while 3072 bytes are all
// kept.
TEST(FrameScanner, TextThatCanNeverBeAMessageIsCutToItsTail) {
    Collector col;
    std::string junk(3073, 'j');
    junk.replace(3073 - 32, 32, std::string(32, 't'));
    col.scanner.Feed(junk.data(), junk.size());
    EXPECT_TRUE(col.got.empty());
    ASSERT_EQ(col.scanner.Held(), 32u);
    EXPECT_EQ(std::string(col.scanner.HeldBytes(), 32), std::string(32, 't'));

    Collector small;
    const std::string some(3072, 'j');
    small.scanner.Feed(some.data(), some.size());
    EXPECT_EQ(small.scanner.Held(), 3072u);
}

// A frame over kMessageBytes is dropped and the scanner still finds the next one. fits is sized so
// that the size line grows from "9" to four digits, three more bytes: (L − 1) + 4 + (3072 − L − 3)
// = 3072.
TEST(FrameScanner, MessageLongerThanTheCopyBufferIsSkipped) {
    const std::string big = Frame(std::string(3100, 'x'));
    const std::string good = Frame("ok:1\r\n");
    Collector col;
    col.scanner.Feed(big.data(), big.size());
    col.scanner.Feed(good.data(), good.size());
    EXPECT_EQ(col.got, std::vector<std::string>{good});
    // The largest message that fits is still delivered.
    const std::string fits =
        Frame(std::string(3072 - Frame("").size() - 3, 'y')); // "size:9" grows to four digits
    ASSERT_EQ(fits.size(), FrameScanner::kMessageBytes);
    Collector col2;
    col2.scanner.Feed(fits.data(), fits.size());
    EXPECT_EQ(col2.got, std::vector<std::string>{fits});
}

// The fixed seed makes every run identical. Noise is one repeated letter, so it never contains a
// marker. Each of the 20 rounds cuts the same stream into different chunks of 1 to 5000 bytes.
TEST(FrameScanner, RandomSplitsDeliverEveryFrameInOrder) {
    std::mt19937 rng(1234);
    std::string stream;
    std::vector<std::string> frames;
    for (int i = 0; i < 500; ++i) {
        if (rng() % 4 == 0)
            stream += std::string(rng() % 40, char('a' + rng() % 26)); // noise between frames
        std::string body;
        for (int l = 0; l < 16; ++l)
            body += "k" + std::to_string(l) + ":" + std::to_string(rng()) + "\r\n";
        frames.push_back(Frame(body, int(rng() % 20)));
        stream += frames.back();
    }
    for (int round = 0; round < 20; ++round) {
        Collector col;
        size_t pos = 0;
        while (pos < stream.size()) {
            const size_t n = std::min<size_t>(stream.size() - pos, 1 + rng() % 5000);
            col.scanner.Feed(stream.data() + pos, n);
            pos += n;
        }
        ASSERT_EQ(col.got, frames) << "round " << round;
    }
}

// The sink feeds c while a is being delivered. Only a's place is fixed; b and c must each arrive
// exactly once.
TEST(FrameScanner, NestedFeedFromTheSinkKeepsOrderAndLosesNothing) {
    const std::string a = Frame("a:1\r\n"), b = Frame("b:2\r\n"), c = Frame("c:3\r\n");
    std::vector<std::string> got;
    FrameScanner* self = nullptr;
    bool fed = false;
    FrameScanner scanner([&](const char* m, size_t n) {
        got.emplace_back(m, n);
        if (!fed) { // a handler that runs an event loop and so receives more bytes
            fed = true;
            self->Feed(c.data(), c.size());
        }
    });
    self = &scanner;
    const std::string ab = a + b;
    scanner.Feed(ab.data(), ab.size());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], a);
    // b and c both arrive exactly once.
    EXPECT_EQ(std::count(got.begin(), got.end(), b), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), c), 1);
}
