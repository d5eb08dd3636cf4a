/*
 * Checks reconnecting. ReconnectBackoff is tested on its own for its wait sequence.
 * LinkReconnector is tested with a live DetectorLink: it must bring the link back after the
 * service drops it or restarts, registering again each time while handlers are installed once.
 * After an operator disconnect it must stay down until asked. A service that never reads must be
 * treated as a broken link.
 */
#include "FakeService.h"
#include "QtTestSupport.h"
#include "messaging/DetectorLink.h"
#include "messaging/LinkReconnector.h"
#include "messaging/MessageTypes.h"
#include "platform/DebugLog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

using namespace lk;
using lk::test::WaitFor;

namespace {

// Waits double from 1000 ms up to a 30000 ms cap, and Reset starts them over at 1000.
TEST(ReconnectBackoff, DoublesFromOneSecondUpToThirty) {
    ReconnectBackoff backoff;
    const int expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int wait : expected)
        EXPECT_EQ(backoff.Next(), wait);
    backoff.Reset();
    EXPECT_EQ(backoff.Next(), 1000);
}

class ReconnectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApp(); } // before the fixture's sockets
    void SetUp() override {
        test::EnsureApp();
        DebugLog::SetSink([this](const QString& t) { debug << t; });
        link.SetService("127.0.0.1", service.Port());
        link.SetBindAddress(0x0A010203);
        // The first info broadcast is 30 s away, beyond every wait in these tests.
        link.SetInfoBroadcastTiming(30000, 1000);
        link.registerHandlers = [this] {
            ++registrations;
            link.Codec().RegisterHandler(
                {TOIType::Success, [](const TOIHeader*, int) { return 0; }});
        };
    }
    void TearDown() override {
        link.RequestShutdown();
        DebugLog::SetSink(nullptr);
    }
    // Registration frames the service received.
    int Registrations() {
        // A registration is any frame with a type 8 line.
        int n = 0;
        for (const std::string& frame : service.frames)
            if (frame.find("\r\ntype:8\r\n") != std::string::npos)
                ++n;
        return n;
    }

    test::FakeService service;
    DetectorLink link;
    // Short waits so that the test does not sit through seconds of back-off.
    LinkReconnector reconnector{link, ReconnectBackoff(50, 400)};
    QStringList debug;
    int registrations = 0;
};

// The service drops the console, then is gone for a while and listens again on the same
// port: the console registers again each time, its handlers only once.
TEST_F(ReconnectTest, ComesBackAfterTheServiceDropsItOrRestarts) {
    // statusChanged texts are collected. After a reconnect, the next-to-last text is the
    // reconnecting notice and the last is empty.
    QStringList status;
    QObject::connect(&reconnector, &LinkReconnector::statusChanged,
                     [&status](const QString& t) { status << t; });
    reconnector.TryNow();
    ASSERT_TRUE(WaitFor([&] { return Registrations() == 1; }));

    service.peer->close();
    ASSERT_TRUE(WaitFor([&] { return service.connections == 2 && Registrations() == 2; }));
    EXPECT_TRUE(link.IsConnected());
    ASSERT_GE(status.size(), 2);
    EXPECT_TRUE(status[status.size() - 2].contains(QStringLiteral("重新连接")))
        << status.join('|').toStdString();
    EXPECT_TRUE(status.last().isEmpty());

    // While the port is closed at least three attempts must fail. Listening again on the same port
    // lets the link return with a third registration, yet registerHandlers has still run only
    // once. Each attempt leaves one debug line.
    const quint16 port = service.Port();
    service.peer->close();
    service.server.close();
    const int before = reconnector.Attempts();
    ASSERT_TRUE(WaitFor([&] { return reconnector.Attempts() >= before + 3; }, 10000));
    EXPECT_FALSE(link.IsConnected());
    ASSERT_TRUE(service.server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(WaitFor([&] { return link.IsConnected() && Registrations() == 3; }, 10000));
    EXPECT_EQ(registrations, 1);
    int attemptLines = 0;
    for (const QString& line : debug)
        if (line.startsWith(QStringLiteral("reconnecting to the message service")))
            ++attemptLines;
    EXPECT_EQ(attemptLines, reconnector.Attempts());
}

// After the operator's disconnect nothing reconnects until the operator asks, which connects
// at once.
TEST_F(ReconnectTest, TheOperatorsDisconnectStaysUntilTheOperatorReconnects) {
    reconnector.TryNow();
    ASSERT_TRUE(WaitFor([&] { return service.connections == 1; }));
    // The reconnector is told before the link closes. 600 ms exceeds the 400 ms cap, yet no second
    // connection comes and nothing is waiting.
    reconnector.OperatorDisconnected();
    link.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !link.IsConnected(); }));
    WaitFor([] { return false; }, 600);
    EXPECT_EQ(service.connections, 1);
    EXPECT_FALSE(reconnector.Waiting());

    // OperatorReconnect connects at once: IsConnected is already true when it returns.
    reconnector.OperatorReconnect();
    EXPECT_TRUE(link.IsConnected());
    ASSERT_TRUE(WaitFor([&] { return service.connections == 2; }));
}

// A service that accepts but never reads: the console's unsent bytes stay bounded, the link
// is closed as broken and made again.
TEST_F(ReconnectTest, AServiceThatNeverReadsIsTreatedAsBroken) {
    // Accepted sockets read at most one byte, so the console's writes pile up. Bodies of 3000
    // bytes are sent until the link reports a loss, with events processed every 50 sends so the
    // socket can write. Unsent bytes must never pass kMaxUnsentBytes, a debug line must name the
    // cause, and a second connection must follow.
    QTcpServer deaf;
    ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> accepted;
    QObject::connect(&deaf, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = deaf.nextPendingConnection();
        s->setReadBufferSize(1); // reads nothing more than a byte
        accepted << s;
    });
    link.SetService("127.0.0.1", deaf.serverPort());
    int lost = 0;
    QObject::connect(&link, &DetectorLink::connectionLost, [&lost] { ++lost; });
    reconnector.TryNow();
    ASSERT_TRUE(WaitFor([&] { return accepted.size() == 1; }));

    const QByteArray body(3000, 'x');
    qint64 mostUnsent = 0;
    for (int i = 0; i < 20000 && lost == 0; ++i) {
        link.SendRequest(0x0A000001, 1, TOIType::GetInfo, body);
        mostUnsent = std::max(mostUnsent, link.UnsentBytes());
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([&] { return lost > 0; }));
    EXPECT_LE(mostUnsent, DetectorLink::kMaxUnsentBytes);
    EXPECT_TRUE(std::any_of(debug.cbegin(), debug.cend(), [](const QString& l) {
        return l.startsWith(QStringLiteral("the message service reads nothing"));
    }));
    ASSERT_TRUE(WaitFor([&] { return accepted.size() == 2; }));
}

} // namespace
