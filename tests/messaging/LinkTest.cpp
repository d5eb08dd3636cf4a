/*
 * Runs DetectorLink against FakeService, a local TCP listener that records the frames it receives
 * and can send replies. A scripted message box and a captured debug sink let tests check what the
 * link reports instead of showing it. Tests check the registration frame, msgid numbering,
 * reconnecting, sending while closed, oversized bodies, the info broadcasts and losing the
 * service. One test runs InfoBroadcaster alone to check its timing and thread.
 */
#include "FakeService.h"
#include "QtTestSupport.h"
#include "messaging/DetectorLink.h"
#include "messaging/FrameScanner.h"
#include "messaging/InfoBroadcaster.h"
#include "messaging/MessageCodec.h"
#include "messaging/MessageTypes.h"
#include "platform/DebugLog.h"
#include "platform/MessageBox.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace lk;
using lk::test::WaitFor;

namespace {
using lk::test::FakeService;

class LinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApp(); }
    void SetUp() override {
        test::EnsureApp();
        // boxes stays a raw view of the box Install takes over; previousBox holds what it returns
        // so TearDown can put it back.
        boxes = new ScriptedMessageBox;
        previousBox = MessageBox::Install(std::unique_ptr<MessageBox>(boxes));
        DebugLog::SetSink([this](const QString& t) { debug.push_back(t); });
        link.SetService("127.0.0.1", service.Port());
        link.SetBindAddress(0x0A010203); // 10.1.2.3
        link.SetInfoBroadcastTiming(30, 10);
        link.registerHandlers = [this] {
            ++registrations;
            link.Codec().RegisterHandler({TOIType::Success, [this](const TOIHeader* h, int) {
                                              if (h->msgid == link.Pending().msgid)
                                                  matchedReplies.push_back(h->msgid);
                                              return 0;
                                          }});
        };
    }
    // The sink is cleared because it captures this fixture. The earlier box is reinstalled so
    // later tests are unaffected.
    void TearDown() override {
        DebugLog::SetSink(nullptr);
        MessageBox::Install(std::move(previousBox));
    }

    // service is declared before link, so the link is destroyed first.
    FakeService service;
    DetectorLink link;
    ScriptedMessageBox* boxes = nullptr;
    std::unique_ptr<MessageBox> previousBox;
    std::vector<QString> debug;
    int registrations = 0;
    std::vector<quint32> matchedReplies;
};

} // namespace

// A reply one msgid below the pending one must be ignored. processEvents gives any late reply a
// chance to show up before the list is compared.
TEST_F(LinkTest, RegistersWithExactFrameAndMatchesRepliesByMsgid) {
    link.ConnectAndRegister();
    ASSERT_TRUE(link.IsConnected());
    const bool one = WaitFor([&] { return service.frames.size() == 1; });
    ASSERT_TRUE(one) << service.frames.size() << " " << service.connections;
    const PendingRequest pending = link.Pending();
    EXPECT_EQ(pending.kind, PendingRequest::Registration);
    EXPECT_EQ(service.frames[0], "version:2\r\ntype:8\r\nmsgid:" + std::to_string(pending.msgid) +
                                     "\r\nsip:167838211\r\nsobj:6\r\ndip:167838211\r\ndobj:2\r\n"
                                     "size:9\r\ndata:\r\n\r\n");

    service.Send(TOIType::Success, pending.msgid - 1);
    service.Send(TOIType::Success, pending.msgid);
    ASSERT_TRUE(WaitFor([&] { return !matchedReplies.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(matchedReplies, std::vector<quint32>{pending.msgid});
}

// Each request raises the pending msgid by one, so the second request after registration carries
// first + 2.
TEST_F(LinkTest, MsgidsCountUpFromTheStampedTick) {
    link.ConnectAndRegister();
    const quint32 first = link.Pending().msgid;
    link.SendRequest(0x0A000001, 2, TOIType::GetParameters, nullptr);
    link.SendRequest(0x0A000001, 2, TOIType::GetParameters, QByteArray("x"));
    EXPECT_EQ(link.Pending().msgid, first + 2);
    ASSERT_TRUE(WaitFor([&] { return service.frames.size() == 3; }));
    EXPECT_EQ(service.Decoded(2).msgid, first + 2);
    EXPECT_EQ(service.Decoded(2).dip, 0x0A000001u);
}

// registerHandlers runs once across two connections. A second run would register Success twice,
// which the codec refuses.
TEST_F(LinkTest, ReconnectRegistersHandlersOnce) {
    link.ConnectAndRegister();
    link.ConnectAndRegister();
    ASSERT_TRUE(WaitFor([&] { return service.connections == 2 && service.frames.size() >= 2; }));
    EXPECT_EQ(registrations, 1);
    EXPECT_TRUE(boxes->Seen().empty());
}

// With no connection, both sends return without throwing or raising a box. The only trace is the
// last debug line.
TEST_F(LinkTest, SendingWhileClosedSendsNothingAndRaisesNothing) {
    EXPECT_FALSE(link.IsConnected());
    EXPECT_NO_THROW(link.SendRequest(0x0A000001, 2, TOIType::StopProgram, nullptr));
    EXPECT_NO_THROW(link.SendBytes(0x0A000001, 2, TOIType::FileBlock, "abc", 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(service.connections, 0);
    EXPECT_TRUE(boxes->Seen().empty());
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.back(), QString("TOI连接断开"));
}

// A body of kTextSendBytes exceeds the encoder's room, and the codec's error text appears in a box
// with the caption shown.
TEST_F(LinkTest, OversizedBodyIsReportedNotSent) {
    link.ConnectAndRegister();
    const QByteArray huge(int(DetectorLink::kTextSendBytes), 'x');
    link.SendRequest(0x0A000001, 2, TOIType::SetParameters, huge);
    ASSERT_EQ(boxes->Seen().size(), 1u);
    EXPECT_EQ(boxes->Seen()[0].text, QString("encode buffer too small"));
    EXPECT_EQ(boxes->Seen()[0].caption, QString("入侵侦测系统"));
}

// The second start is ignored, so exactly four frames arrive: the registration and three GetInfo
// broadcasts to all detectors from the central console.
TEST_F(LinkTest, InfoWorkerBroadcastsThreeTimesOncePerConnection) {
    link.ConnectAndRegister();
    link.StartInfoBroadcasts();
    link.StartInfoBroadcasts(); // already started for this connection
    ASSERT_TRUE(WaitFor([&] { return !link.infoBroadcastsRunning && service.frames.size() >= 4; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(service.frames.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        const TOIHeader h = service.Decoded(i);
        EXPECT_EQ(h.type, TOIType::GetInfo);
        EXPECT_EQ(h.dip, kBroadcastHost);
        EXPECT_EQ(h.dobj, ObjType::AllDetectors);
        EXPECT_EQ(h.sobj, ObjType::CentralConsole);
    }
}

// 150 ms pass before the first call and at least 100 ms between calls. Every call runs on the
// thread that called Start, and finished fires once whether the run ends or is stopped.
TEST(InfoBroadcasterTest, ThreeBroadcastsOneGapApartOnTheCallersThreadUnlessStopped) {
    test::EnsureApp();
    struct Case {
        const char* name;
        int stopAfter; // broadcasts, then stopped (3: never)
    };
    for (const Case c : {Case{"to the end", 3}, Case{"stopped after the first", 1}}) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        std::vector<qint64> at;
        std::vector<QThread*> threads;
        int finished = 0;
        InfoBroadcaster* self = nullptr;
        InfoBroadcaster broadcaster([&] {
            at.push_back(clock.elapsed());
            threads.push_back(QThread::currentThread());
            // Stop is queued through singleShot instead of being called inside the callback, and
            // no further call may follow.
            if (int(at.size()) == c.stopAfter)
                QTimer::singleShot(0, self, [&] { self->Stop(); });
        });
        self = &broadcaster;
        QObject::connect(&broadcaster, &InfoBroadcaster::finished, [&] { ++finished; });
        clock.start();
        broadcaster.Start(150, 100);
        EXPECT_TRUE(broadcaster.Running());
        ASSERT_TRUE(WaitFor([&] { return finished > 0; }));
        // A predicate that is always false makes this a plain 250 ms wait for stray calls.
        WaitFor([] { return false; }, 250); // nothing more comes
        ASSERT_EQ(int(at.size()), c.stopAfter);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(broadcaster.Running());
        EXPECT_GE(at[0], 150);
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_GE(at[i] - at[i - 1], 100) << i;
        for (QThread* t : threads)
            EXPECT_EQ(t, QThread::currentThread());
    }
}

// Timings of 2000 ms and an immediate stop mean no broadcast can come within the 100 ms wait.
TEST_F(LinkTest, InfoWorkerSkipsEveryStepOnceAskedToEnd) {
    link.SetInfoBroadcastTiming(2000, 2000);
    link.ConnectAndRegister();
    link.StartInfoBroadcasts();
    link.StopInfoBroadcasts();
    EXPECT_FALSE(link.infoBroadcastsRunning);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(service.frames.size(), 1u); // the registration only
}

// The flags are set by hand so the test can see that losing the peer clears them and calls
// onConnectionLost.
TEST_F(LinkTest, LosingTheServiceClearsFlagsAndTellsTheWindow) {
    int lost = 0;
    link.onConnectionLost = [&] { ++lost; };
    link.ConnectAndRegister();
    ASSERT_TRUE(WaitFor([&] { return service.peer != nullptr; }));
    link.detectorInfoStarted = true;
    link.transferBusy = true;
    service.peer->close();
    ASSERT_TRUE(WaitFor([&] { return lost > 0; }));
    EXPECT_FALSE(link.detectorInfoStarted);
    EXPECT_FALSE(link.transferBusy);
    EXPECT_FALSE(link.IsConnected());
}

// With nothing listening, ConnectLink still returns true but stays disconnected. After
// RequestShutdown it returns false.
TEST_F(LinkTest, ConnectingToNothingFailsQuietly) {
    service.server.close();
    EXPECT_TRUE(link.ConnectLink());
    EXPECT_FALSE(link.IsConnected());
    link.RequestShutdown();
    EXPECT_FALSE(link.ConnectLink());
}
