/*
 * Checks the local socket channel between console instances. LocalFrame encodes Raise and CopyData
 * frames, LocalFrameReader splits a byte stream back into frames, SingleInstance owns the
 * listening server for one installation folder, and LocalChannelClient and the copydata-send tool
 * send records to that server. A frame is a 4-byte big-endian length followed by a body whose
 * first byte is the operation; a CopyData body adds a 4-byte big-endian kind and then the record
 * bytes. The reader holds partial input until a frame is whole and breaks for good on any
 * malformed frame. The server drops a connection when its frames are malformed.
 */
#include "PlatformTestApp.h"
#include "QtTestSupport.h"
#include "platform/LocalChannelClient.h"
#include "platform/LocalFrame.h"
#include "platform/LocalFrameReader.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace lk;
using lk::test::WaitFor;

namespace {

// Builds a frame by hand so the length can disagree with the body, which the encoder never
// produces.
QByteArray Frame(quint32 length, QByteArray body) {
    QByteArray out(4, 0);
    qToBigEndian(length, out.data());
    return out + body;
}

// Lays out the op byte, the big-endian kind and then the bytes, as the encoder does, so that a
// single field can be made invalid.
QByteArray CopyBody(quint32 kind, const QByteArray& bytes) {
    QByteArray body(5, 0);
    body[0] = char(LocalFrame::Op::CopyData);
    qToBigEndian(kind, body.data() + 1);
    return body + bytes;
}

// Next returns nullopt both when more input is needed and when the reader is broken, so this loop
// takes only the frames that are already whole.
std::vector<LocalFrame> ReadAll(LocalFrameReader& reader) {
    std::vector<LocalFrame> frames;
    while (auto f = reader.Next())
        frames.push_back(*f);
    return frames;
}

TEST(LocalFrameReaderTest, FramesSurviveAnySplit) {
    // 70000 bytes spans many 4096-byte chunks, so this frame is only complete after many Appends.
    const QByteArray big(70000, 'r');
    const QByteArray stream = LocalFrame::EncodeRaise() + LocalFrame::EncodeCopyData(1, "abc") +
                              LocalFrame::EncodeCopyData(0, {}) +
                              LocalFrame::EncodeCopyData(3, big);
    // A chunk of 1 splits even the length prefix, 3 splits it across two Appends, and the whole
    // stream size hands all four frames over in one Append.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(4096), stream.size()}) {
        SCOPED_TRACE(chunk);
        LocalFrameReader reader;
        std::vector<LocalFrame> frames;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            // The last slice is shortened with qMin so it never reaches past the end of the
            // stream.
            reader.Append(QByteArrayView(stream).sliced(at, qMin(chunk, stream.size() - at)));
            for (LocalFrame& f : ReadAll(reader))
                frames.push_back(std::move(f));
        }
        EXPECT_FALSE(reader.Broken());
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].op, LocalFrame::Op::Raise);
        EXPECT_EQ(frames[1].op, LocalFrame::Op::CopyData);
        EXPECT_EQ(frames[1].kind, 1);
        EXPECT_EQ(frames[1].bytes, "abc");
        EXPECT_EQ(frames[2].kind, 0);
        EXPECT_TRUE(frames[2].bytes.isEmpty());
        EXPECT_EQ(frames[3].kind, 3);
        EXPECT_EQ(frames[3].bytes, big);
    }
}

TEST(LocalFrameReaderTest, MalformedFramesBreakTheReader) {
    // Covers a length just over kMaxBody, the largest 32-bit length, an unknown op, a Raise with
    // extra bytes, a CopyData with only three of its four kind bytes, kind 4 and kind 0xFFFFFFFF
    // (read as negative). Each must break the reader.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"zero length", Frame(0, {})},
        {"over the limit", Frame(quint32(LocalFrame::kMaxBody) + 1, "\x02")},
        {"huge length", Frame(0xFFFFFFFFu, "\x02")},
        {"unknown operation", Frame(1, "\x07")},
        {"raise with a body", Frame(2, QByteArray("\x01x", 2))},
        {"copy-data without kind", Frame(4, QByteArray("\x02\0\0\0", 4))},
        {"kind 4", Frame(9, CopyBody(4, "abcd"))},
        {"negative kind", Frame(5, CopyBody(0xFFFFFFFFu, {}))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        LocalFrameReader reader;
        reader.Append(bytes);
        EXPECT_FALSE(reader.Next().has_value());
        EXPECT_TRUE(reader.Broken());
        // A valid Raise after the bad frame is still refused, so one malformed frame costs all
        // later input on that reader.
        reader.Append(LocalFrame::EncodeRaise());
        EXPECT_FALSE(reader.Next().has_value()) << "a broken reader stays broken";
    }
}

TEST(LocalFrameReaderTest, IncompleteFrameWaits) {
    LocalFrameReader reader;
    const QByteArray frame = LocalFrame::EncodeCopyData(2, "10.0.0.1");
    // With all but the last byte, the reader must wait and not report itself broken.
    reader.Append(frame.first(frame.size() - 1));
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_FALSE(reader.Broken());
    reader.Append(frame.last(1));
    const auto f = reader.Next();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->bytes, "10.0.0.1");
}

TEST(LocalFrameTest, EncodingRefusesKindsOutOfRange) {
    EXPECT_TRUE(LocalFrame::EncodeCopyData(-1, "x").isEmpty());
    EXPECT_TRUE(LocalFrame::EncodeCopyData(4, "x").isEmpty());
    // A body of kMaxBody bytes plus the op and kind bytes goes over the limit, so encoding returns
    // empty and never produces a frame the reader would refuse.
    EXPECT_TRUE(LocalFrame::EncodeCopyData(0, QByteArray(LocalFrame::kMaxBody, 'x')).isEmpty());
}

// One installation folder and a primary console listening for it.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        lk::test::EnsureGuiApp();
        ASSERT_TRUE(dir.isValid());
        // Each test gets a fresh folder, and the server name follows from the folder, so the
        // test's name does not clash with other tests.
        primary = std::make_unique<SingleInstance>(dir.path());
        QObject::connect(primary.get(), &SingleInstance::raiseRequested, [this] { ++raises; });
        QObject::connect(
            primary.get(), &SingleInstance::copyDataReceived,
            [this](int kind, const QByteArray& bytes) { records.emplace_back(kind, bytes); });
        // The fixture stays primary for the whole test; the two connections above collect what
        // arrives.
        ASSERT_TRUE(primary->TryBecomePrimary());
    }

    QTemporaryDir dir;
    std::unique_ptr<SingleInstance> primary;
    int raises = 0;
    std::vector<std::pair<int, QByteArray>> records;
};

TEST_F(SingleInstanceTest, SecondStartRaisesTheFirst) {
    EXPECT_TRUE(primary->IsPrimary());
    // The trailing /. canonicalises to the same folder, so the name is the same. This start
    // therefore fails to become primary and a Raise reaches the primary instead.
    SingleInstance second(dir.path() + QStringLiteral("/."));
    EXPECT_EQ(second.Name(), primary->Name()) << "the name follows the canonical folder";
    EXPECT_FALSE(second.TryBecomePrimary());
    EXPECT_FALSE(second.IsPrimary());
    // The Raise is handled through the event loop, so the count is polled.
    ASSERT_TRUE(WaitFor([&] { return raises == 1; }));

    QTemporaryDir otherInstall;
    SingleInstance other(otherInstall.path());
    EXPECT_NE(other.Name(), primary->Name());
    EXPECT_TRUE(other.TryBecomePrimary()) << "another installation runs its own console";
}

TEST_F(SingleInstanceTest, NextStartAfterTheFirstEndsBecomesPrimary) {
    // Destroying the primary frees its name, so a later start in the same folder can take it over.
    primary.reset();
    SingleInstance next(dir.path());
    EXPECT_TRUE(next.TryBecomePrimary());
}

TEST_F(SingleInstanceTest, CopyDataRecordsRoundTrip) {
    // One record for each valid kind: an empty one, 88 bytes, a NUL-ended address and a 5000-byte
    // block. They must arrive unchanged and in order, with no Raise.
    const std::vector<std::pair<int, QByteArray>> sent = {
        {0, {}},
        {1, QByteArray(88, '\x05')},
        {2, QByteArray("192.168.0.9\0", 12)},
        {3, QByteArray(5000, '\xfe')},
    };
    for (const auto& [kind, bytes] : sent)
        ASSERT_TRUE(LocalChannelClient::SendCopyData(primary->Name(), kind, bytes));
    ASSERT_TRUE(WaitFor([&] { return records.size() == sent.size(); }));
    EXPECT_EQ(records, sent);
    EXPECT_EQ(raises, 0);
}

TEST_F(SingleInstanceTest, MalformedFramesAreDroppedWithTheConnection) {
    // A huge length, kind 9 and an unknown op; the primary must close each of these connections.
    const std::vector<QByteArray> bad = {
        Frame(0xFFFFFFFFu, "\x02"),
        Frame(9, CopyBody(9, "abcd")),
        Frame(1, "\x09"),
    };
    for (const QByteArray& bytes : bad) {
        QLocalSocket socket;
        socket.connectToServer(primary->Name());
        ASSERT_TRUE(socket.waitForConnected(3000));
        // A good record after the bad one on the same connection is not taken either.
        socket.write(bytes + LocalFrame::EncodeCopyData(0, {}));
        socket.flush();
        ASSERT_TRUE(WaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    }
    // After the bad connections, the server still accepts a well-formed client.
    ASSERT_TRUE(LocalChannelClient::SendCopyData(primary->Name(), 2, "10.1.1.1"));
    ASSERT_TRUE(WaitFor([&] { return !records.empty(); }));
    // One more pass of the event loop lets any stray record from the bad connections show up
    // before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], std::make_pair(2, QByteArray("10.1.1.1")));
}

TEST_F(SingleInstanceTest, NobodyListeningIsReported) {
    QTemporaryDir empty;
    // An unused folder gives a name with no server behind it, and kind 5 cannot be encoded, so
    // both sends report failure.
    EXPECT_FALSE(
        LocalChannelClient::SendCopyData(SingleInstance::ServerName(empty.path()), 0, {}, 200));
    EXPECT_FALSE(LocalChannelClient::SendCopyData(primary->Name(), 5, {}, 200));
}

TEST_F(SingleInstanceTest, CommandLineSenderDeliversRecords) {
    QTemporaryDir work;
    const QString recordFile = work.filePath(QStringLiteral("record.bin"));
    {
        QFile f(recordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x02", 3));
    }
    struct Case {
        QStringList args;
        int exitCode;
        std::optional<std::pair<int, QByteArray>> record;
    };
    // --hex takes space-separated byte pairs, --text sends the text as given, and --file sends the
    // file's contents. Kind 4, an odd-length hex string and two sources at once each end with exit
    // code 2, and then nothing is sent.
    const std::vector<Case> cases = {
        {{"--kind", "1", "--hex", "05 00 00 00 c8"},
         0,
         std::make_pair(1, QByteArray("\x05\x00\x00\x00\xc8", 5))},
        {{"--kind", "2", "--text", "10.0.0.7"}, 0, std::make_pair(2, QByteArray("10.0.0.7"))},
        {{"--kind", "3", "--file", recordFile},
         0,
         std::make_pair(3, QByteArray("\x00\x01\x02", 3))},
        {{"--kind", "4", "--text", "x"}, 2, std::nullopt},
        {{"--kind", "0", "--hex", "abc"}, 2, std::nullopt},
        {{"--kind", "0", "--hex", "00", "--text", "x"}, 2, std::nullopt},
    };
    // The tool is expected next to the test binary.
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/copydata-send");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        records.clear();
        QProcess process;
        process.start(tool, QStringList{"--app-path", dir.path()} + c.args);
        ASSERT_TRUE(process.waitForStarted(5000));
        // Polling instead of waitForFinished keeps this thread's event loop running, so the
        // primary in this same process can accept the tool's connection.
        ASSERT_TRUE(WaitFor([&] { return process.state() == QProcess::NotRunning; }));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        if (c.record) {
            // The tool may exit before the primary handles its frame, so the records are polled
            // separately.
            ASSERT_TRUE(WaitFor([&] { return !records.empty(); }));
            EXPECT_EQ(records.front(), *c.record);
        } else {
            EXPECT_TRUE(records.empty());
        }
    }
}

} // namespace
