/*
 * Checks that the frame scanner cuts a byte stream into whole frames, and that the frame decoder
 * reads them. Frames are built by FrameEncoder from a fixed header and fed to a FrameScanner in
 * one or two pieces. Each frame the scanner reports is copied into a Collector, so the test can
 * count and decode it. Junk placed before a good frame must be dropped and counted as malformed or
 * oversized, with nothing left held. The decoder must refuse a header value too long to read.
 */
#include "common/Frame.h"
#include "messaging/FrameScanner.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lk;
using namespace lk::tools;

namespace {

// Every frame has the same message id, addresses and objects; only the type and body vary. That is
// why the tests compare the type, the body and the source address read back.
QByteArray MakeFrame(quint32 type, const QByteArray& body) {
    TOIHeader h;
    h.type = type;
    h.msgid = 7;
    h.sip = 0x0A0A0001;
    h.sobj = 1;
    h.dip = 0x0A010203;
    h.dobj = 6;
    return FrameEncoder().Encode(h, body);
}

// The scanner's callback copies each reported frame into frames, so the test can read them after
// Feed returns. The lambda captures this, so a Collector must not be copied or moved once built.
struct Collector {
    std::vector<QByteArray> frames;
    FrameScanner scanner{[this](const char* f, size_t n) { frames.emplace_back(f, qsizetype(n)); },
                         FrameScanner::kLargestMessage};
};

} // namespace

// A file block as the console sends it (3072 bytes of any value plus the header) is longer than
// the console's own receive limit, but the peers must take it whole, however it is cut.
TEST(PeerFrames, TakesLargeBinaryFramesAcrossReads) {
    // The byte at i is i*7 cut to a char. The block therefore holds zero, bytes with the high bit
    // set and many other values, so a scanner that stopped early on some byte would cut the body
    // short.
    QByteArray block(3072, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    const QByteArray stream = MakeFrame(61443, block) + MakeFrame(6, {});
    // Cuts 1 and 100 fall early in the first frame, and 3100 lies past the 3072 block bytes. A cut
    // at size minus one leaves only the last byte of the second frame for the second Feed.
    for (int cut : {1, 100, 3100, int(stream.size()) - 1}) {
        Collector c;
        c.scanner.Feed(stream.constData(), size_t(cut));
        c.scanner.Feed(stream.constData() + cut, size_t(stream.size() - cut));
        // Both frames must come out whatever the cut; the streamed text names the failing cut.
        ASSERT_EQ(c.frames.size(), 2u) << "cut at " << cut;
        auto decoded = FrameDecoder().Decode(c.frames[0].constData(), size_t(c.frames[0].size()));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->body, block);
        EXPECT_EQ(decoded->header.type, 61443u);
    }
}

// Each case puts junk before a good frame. The good frame must still come out whole and nothing
// may stay held. The counters show how the junk was classed: a size of 9000 counts as oversized
// against kLargestMessage, while a five-digit size, a size that misses the terminator, or a size
// below 9 counts as malformed.
TEST(PeerFrames, DropsAndCountsWhatCanNeverBeAFrame) {
    const QByteArray good = MakeFrame(2, "cpu:1\r\n");
    struct Case {
        const char* name;
        QByteArray junk;
        size_t malformed, oversized;
    } cases[] = {
        {"noise", QByteArray(20000, 'x'), 0, 0},
        {"size of five digits", "version:2\r\ntype:1\r\nsize:12345\r\ndata:zz", 1, 0},
        {"size above the limit", "version:2\r\ntype:1\r\nsize:9000\r\ndata:", 0, 1},
        {"size not landing on the terminator", "version:2\r\ntype:1\r\nsize:12\r\ndata:abcdefgh", 1,
         0},
        {"size below 9", "version:2\r\ntype:1\r\nsize:8\r\ndata:\r\n\r\n", 1, 0},
    };
    for (const Case& c : cases) {
        Collector col;
        const QByteArray stream = c.junk + good;
        col.scanner.Feed(stream.constData(), size_t(stream.size()));
        ASSERT_EQ(col.frames.size(), 1u) << c.name;
        EXPECT_EQ(col.frames[0], good) << c.name;
        EXPECT_EQ(col.scanner.Malformed(), c.malformed) << c.name;
        EXPECT_EQ(col.scanner.Oversized(), c.oversized) << c.name;
        EXPECT_EQ(col.scanner.Held(), 0u) << c.name;
    }
}

// A type value of 300 digits must make Decode fail. A frame made by the encoder must decode back
// to its source address and body.
TEST(PeerFrames, DecoderRejectsHeadersItCannotRead) {
    const QByteArray longValue =
        "version:2\r\ntype:" + QByteArray(300, '1') + "\r\nsize:9\r\ndata:\r\n\r\n";
    EXPECT_FALSE(FrameDecoder().Decode(longValue.constData(), size_t(longValue.size())));
    const QByteArray good = MakeFrame(3856, "os:6\r\n");
    auto f = FrameDecoder().Decode(good.constData(), size_t(good.size()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->header.sip, 0x0A0A0001u);
    EXPECT_EQ(f->body, QByteArray("os:6\r\n"));
}
