/*
 * Exercises MessageCodec and its helpers on the frame text: fixed key:value lines for version,
 * type, msgid, sip, sobj, dip, dobj, size and data, closed by a blank line. Tests encode headers
 * and compare bytes, decode frames back into TOIHeader, split body lines with BodyValues and
 * ValueSplitter, convert numbers, and dispatch decoded headers to handlers registered by type.
 * Errors are thrown as MessageError, and ErrorOf turns them into text so cases can compare
 * messages.
 */
#include "messaging/ConsoleErrors.h"
#include "messaging/MessageCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lk;

namespace {
// Only type and body vary. h.data points at the caller's body, which must outlive the header.
TOIHeader MakeHeader(quint32 type, const char* body = nullptr) {
    TOIHeader h;
    h.version = 2;
    h.type = type;
    h.msgid = 5;
    h.sip = 167838211; // 10.1.2.3
    h.sobj = 6;
    h.dip = 167838211;
    h.dobj = 2;
    h.data = body;
    return h;
}

// Only the n bytes the codec reports as written are kept out of the capacity-sized buffer.
std::string Encode(const TOIHeader& h, size_t capacity = 8072) {
    MessageCodec codec;
    std::vector<char> out(capacity);
    const size_t n = codec.EncodeText(h, capacity, out.data());
    return std::string(out.data(), n);
}

// Returns an empty string when f throws nothing. Exceptions other than MessageError pass through.
QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MessageError& e) {
        return e.Text();
    }
    return {};
}
} // namespace

TEST(Encode, RegistrationFrameByteForByte) {
    EXPECT_EQ(Encode(MakeHeader(8)), "version:2\r\ntype:8\r\nmsgid:5\r\nsip:167838211\r\nsobj:6\r\n"
                                     "dip:167838211\r\ndobj:2\r\nsize:9\r\ndata:\r\n\r\n");
}

// size counts "data:" (5), the body and "\r\n\r\n" (4). For "abc" that is 3 + 9 = 12, and 9 with
// no body.
TEST(Encode, SizeCountsBodyPlusNine) {
    const std::string frame = Encode(MakeHeader(3855, "abc"));
    EXPECT_NE(frame.find("size:12\r\ndata:abc\r\n\r\n"), std::string::npos);
    // Extreme values and negative object types.
    TOIHeader h = MakeHeader(0xFFFFFFFFu);
    h.msgid = 4294967295u;
    h.sobj = -1;
    h.dip = 0xFFFFFFFEu;
    const std::string big = Encode(h);
    EXPECT_NE(big.find("type:4294967295\r\nmsgid:4294967295\r\n"), std::string::npos);
    EXPECT_NE(big.find("sobj:-1\r\ndip:4294967294\r\n"), std::string::npos);
}

// For a 100-byte body the limit lies between 250 and 251 bytes, so the capacity must be more than
// 150 bytes above the body.
TEST(Encode, CapacityNeedsBodyPlusReserve) {
    const std::string body(100, 'x');
    EXPECT_EQ(ErrorOf([&] { Encode(MakeHeader(1, body.c_str()), 250); }),
              QString("encode buffer too small"));
    EXPECT_TRUE(ErrorOf([&] { Encode(MakeHeader(1, body.c_str()), 251); }).isEmpty());
}

// EncodeBinary takes the length from h.size, so the NUL and CR LF in the body are copied as they
// are. The size line reads 5 + 9 = 14.
TEST(Encode, BinaryBodyKeepsEveryByte) {
    const char body[] = {'a', '\0', '\r', '\n', 'z'};
    TOIHeader h = MakeHeader(61443, body);
    h.size = sizeof body;
    MessageCodec codec;
    char out[300];
    const size_t n = codec.EncodeBinary(h, sizeof out, out);
    const std::string frame(out, n);
    const std::string tail =
        std::string("size:14\r\ndata:") + std::string(body, sizeof body) + "\r\n\r\n";
    ASSERT_GE(frame.size(), tail.size());
    EXPECT_EQ(frame.substr(frame.size() - tail.size()), tail);
    // A 150-byte body is refused with 300 bytes of room.
    h.size = 150;
    EXPECT_EQ(ErrorOf([&] { codec.EncodeBinary(h, sizeof out, out); }),
              QString("encode buffer too small"));
}

TEST(Decode, RoundTripOfEncodedHeader) {
    TOIHeader h = MakeHeader(3856, "platform:7\r\n");
    h.sip = 0xC0A80001u; // above 127.255.255.255
    h.sobj = -3;
    const std::string frame = Encode(h);
    MessageCodec codec;
    codec.SetText(frame.c_str());
    codec.DecodeHeader();
    const TOIHeader& d = codec.Header();
    EXPECT_EQ(d.version, 2u);
    EXPECT_EQ(d.type, 3856u);
    EXPECT_EQ(d.msgid, 5u);
    EXPECT_EQ(d.sip, 0xC0A80001u);
    EXPECT_EQ(d.sobj, -3);
    EXPECT_EQ(d.dobj, 2);
    EXPECT_EQ(d.size, 21u);
    EXPECT_STREQ(d.data, "platform:7\r\n\r\n\r\n");
}

// SetText needs a "data:" key that starts within the first 256 bytes: offset 255 passes and 256
// fails.
TEST(Decode, HeaderErrors) {
    MessageCodec codec;
    const std::string farData = std::string(256, 'x') + "data:";
    const std::string nearData = std::string(255, 'x') + "data:";
    EXPECT_EQ(ErrorOf([&] { codec.SetText("version:2\r\ntype:1\r\n"); }), QString("解码头部错误"));
    EXPECT_EQ(ErrorOf([&] { codec.SetText(farData.c_str()); }), QString("解码头部错误"));
    EXPECT_TRUE(ErrorOf([&] { codec.SetText(nearData.c_str()); }).isEmpty());
}

// Values go by line order, whatever the key says. The first line's value lands in version even
// though its key is "type".
TEST(Decode, ValuesAreTakenByPosition) {
    MessageCodec codec;
    codec.SetText("type:1\r\nversion:2\r\nmsgid:9\r\nsip:1\r\nsobj:1\r\ndip:2\r\ndobj:6\r\n"
                  "size:9\r\ndata:\r\n\r\n");
    codec.DecodeHeader();
    EXPECT_EQ(codec.Header().version, 1u); // "type" came first
    EXPECT_EQ(codec.Header().type, 2u);
}

// Leading spaces and a sign are accepted, and reading stops at the first non-digit. "-1" wraps to
// 0xFFFFFFFF, 2^32 gives 0 rather than a clamped value, and a leading letter gives 0.
TEST(Numbers, Conversion) {
    struct Case {
        const char* text;
        quint32 expected;
    };
    const Case cases[] = {
        {"", 0},
        {"42", 42},
        {"  7", 7},
        {"+8", 8},
        {"-1", 0xFFFFFFFFu},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"12ab", 12},
        {"x12", 0},
        {"3232235777", 3232235777u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueSplitter::ToNumber(c.text), c.expected) << c.text;
}

// After a line with no colon, no further lines are read, so the "d:4" line never fills a slot.
TEST(Body, LineWithoutColonEndsTheValues) {
    BodyValues v;
    v.Split("a:1\r\nb:x:y\r\nno colon\r\nd:4\r\n\r\n", 16, 520);
    EXPECT_EQ(v[0], "1");
    EXPECT_EQ(v[1], "x:y"); // only the first ':' separates
    EXPECT_EQ(v[2], "");
    EXPECT_EQ(v[3], "");
}

// The limit is exclusive: 49 characters pass a limit of 50, and 50 throw. After the throw, a new
// Split still starts from empty slots.
TEST(Body, ValueAtLimitThrowsAndSlotsAreEmptiedPerUse) {
    BodyValues v;
    const std::string ok = "v:" + std::string(49, '9') + "\r\n";
    const std::string tooLong = "v:" + std::string(50, '9') + "\r\n";
    EXPECT_NO_THROW(v.Split(ok.c_str(), 5, 50));
    EXPECT_EQ(v[0].size(), 49u);
    EXPECT_THROW(v.Split(tooLong.c_str(), 5, 50), MessageError);
    v.Split("a:1\r\n", 5, 50);
    EXPECT_EQ(v[0], "1");
    EXPECT_EQ(v[1], "");
}

// 60 lines are cut to 50, and the empty line after "a:1" ends the count at 1.
TEST(Body, AtMostFiftyLinesAndStopsAtEmptyLine) {
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += "k:" + std::to_string(i) + "\r\n";
    ValueSplitter codec;
    codec.SetText(body.c_str());
    EXPECT_EQ(codec.SplitLines(), 50);
    codec.SetText("a:1\r\n\r\nb:2\r\n");
    EXPECT_EQ(codec.SplitLines(), 1);
}

// The second handler for type 6 is refused and the first stays in place. Dispatch returns the
// chosen handler's value: 7 from it, and 0 from the default handler for type 99.
TEST(MessageMap, RegistrationAndDispatch) {
    MessageCodec codec;
    std::vector<std::string> calls;
    codec.SetDefaultHandler([&](const TOIHeader* h, int) {
        calls.push_back("default " + std::to_string(h->type));
        return 0;
    });
    EXPECT_FALSE(codec.HasHandlers());
    codec.RegisterHandler({6, [&](const TOIHeader*, int) {
                               calls.push_back("first");
                               return 7;
                           }});
    EXPECT_TRUE(codec.HasHandlers());
    EXPECT_EQ(ErrorOf([&] {
                  codec.RegisterHandler({6, [&](const TOIHeader*, int) {
                                             calls.push_back("second");
                                             return 8;
                                         }});
              }),
              QString("register fail, reduplicate message"));

    // Each call encodes a fresh frame, decodes it into the codec and dispatches it.
    auto feed = [&](quint32 type) {
        const std::string frame = Encode(MakeHeader(type));
        codec.SetText(frame.c_str());
        codec.DecodeHeader();
        return codec.Dispatch();
    };
    EXPECT_EQ(feed(6), 7);
    EXPECT_EQ(feed(99), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "default 99"}));
}

// Marked before encoding, the replied flag is cleared by EncodeText. StampTime's return value is
// also kept as LastActivity.
TEST(MessageMap, EncodersClearTheRepliedFlag) {
    MessageCodec codec;
    codec.MarkReplied();
    EXPECT_TRUE(codec.Replied());
    char out[200];
    codec.EncodeText(MakeHeader(8), sizeof out, out);
    EXPECT_FALSE(codec.Replied());
    const quint32 stamped = codec.StampTime();
    EXPECT_EQ(stamped, codec.LastActivity());
}
