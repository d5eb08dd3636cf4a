/*
 * Exercises ConsoleHandlers against a real DetectorLink connected to a FakeService, feeding the
 * link encoded message text as if it came off the stream. A RecordingConsole answers the handlers'
 * questions through its flags and turns every emitted signal into an ordered entry in calls or a
 * stored report. The fixture waits for the single registration frame, so later frame indexes count
 * what the handlers sent in response. Replies are matched against the link's pending kind and
 * msgid, so tests set the kind explicitly around their sends.
 */
#include "shell/ConsoleHandlers.h"
#include "FakeService.h"
#include "QtTestSupport.h"
#include "messaging/Addresses.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageTypes.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace lk;
using lk::test::FakeService;
using lk::test::WaitFor;

namespace {

// Answers the handlers' questions and records what they announce.
struct RecordingConsole : ConsoleState {
    // Signal texts are kept in arrival order. The flags below are what the handlers read back
    // through the overrides, with master answering every IsRunningUnderThisConsole query.
    std::vector<std::string> calls;
    bool waitingBox = false, clockSync = false, master = true;
    QByteArray lastBody;
    std::vector<StatusReport> status;
    std::vector<StopNotice> stops;
    std::vector<InfoReport> infos;

    void Note(const std::string& s) { calls.push_back(s); }
    bool HasDetectorWindow() const override { return true; }
    bool HasAlertWindow() const override { return true; }
    bool IsRunningUnderThisConsole(quint32, int) const override { return master; }
    bool IsWaitingBoxOpen() const override { return waitingBox; }
    bool ClockSyncEnabled() const override { return clockSync; }

    // Each signal goes either to a stored report or to a short text in calls, so one vector
    // comparison checks the whole order of announcements.
    void Listen(ConsoleHandlers& h) {
        using H = ConsoleHandlers;
        QObject::connect(&h, &H::statusReceived,
                         [this](const StatusReport& r) { status.push_back(r); });
        QObject::connect(&h, &H::systemLogReceived, [this](const SystemLogReport& r) {
            Note("syslog " + r.source.toStdString() + "|" + r.message.toStdString());
        });
        QObject::connect(&h, &H::stopNoticeReceived,
                         [this](const StopNotice& r) { stops.push_back(r); });
        QObject::connect(&h, &H::trafficReceived, [this](const TrafficReport& r) {
            Note("traffic " + std::to_string(r.values[19]));
        });
        QObject::connect(&h, &H::infoReceived, [this](const InfoReport& r) { infos.push_back(r); });
        QObject::connect(&h, &H::clockSyncDue, [this](quint32 a, int) {
            Note("clock " + DottedFromNet(a).toStdString());
        });
        QObject::connect(&h, &H::logSyncDue,
                         [this](quint32 a) { Note("synclog " + DottedFromNet(a).toStdString()); });
        QObject::connect(&h, &H::alertReceived, [this](const AlertMessage& m) {
            Note("alert " + std::to_string(m.objectType));
        });
        QObject::connect(&h, &H::intranetAlertReceived, [this](const AlertMessage& m) {
            Note("intranet " + std::to_string(m.objectType));
        });
        QObject::connect(&h, &H::transferAcknowledged, [this] { Note("ack"); });
        QObject::connect(&h, &H::blockAcknowledged, [this] { Note("block"); });
        QObject::connect(&h, &H::parametersAccepted, [this] { Note("accepted"); });
        QObject::connect(&h, &H::registrationRefused,
                         [this](const QString& t) { Note("status " + t.toStdString()); });
        QObject::connect(&h, &H::parametersRefused,
                         [this](const QString& t) { Note("refused " + t.toStdString()); });
        QObject::connect(&h, &H::parametersReceived, [this](int type, const QByteArray& body) {
            lastBody = body;
            Note("parameters " + std::to_string(type));
        });
        QObject::connect(&h, &H::sessionReplied,
                         [this](bool ok) { Note(ok ? "session ok" : "session failed"); });
    }
};

class HandlersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApp(); }
    // The minute-long info broadcast timing keeps periodic GetInfo frames out of a test. SetUp
    // only returns once the registration frame has arrived, so frame 0 is that frame.
    void SetUp() override {
        routes.Listen(handlers);
        link.SetService("127.0.0.1", service.Port());
        link.SetBindAddress(0x0A000001); // 10.0.0.1
        link.SetInfoBroadcastTiming(60000, 60000);
        link.registerHandlers = [this] { handlers.Register(); };
        link.ConnectAndRegister();
        ASSERT_TRUE(WaitFor([&] { return service.frames.size() == 1; }));
    }
    // Delivers one message as the link would after finding it in the stream.
    void Receive(quint32 type, quint32 msgid, const std::string& body, qint32 sobj = 1,
                 quint32 sip = 0x0A0A0005) {
        TOIHeader h;
        h.type = type;
        h.msgid = msgid;
        h.sip = sip;
        h.sobj = sobj;
        h.dip = 0x0A000001;
        h.dobj = 6;
        h.data = body.c_str();
        char out[4096];
        MessageCodec encoder;
        encoder.EncodeText(h, sizeof out, out);
        link.HandleMessageText(out);
    }
    quint32 Pending() const { return link.Pending().msgid; }
    // The announcement, block or parameter text a kind waits for (other kinds send nothing).
    quint32 SendTransferMessage(PendingRequest::Kind kind) {
        if (kind == PendingRequest::FileAnnounce)
            return link.SendRequest(0x0A0A0009, ObjType::IdsChannel, TOIType::FileAnnounce, "x");
        if (kind == PendingRequest::FileBlocks)
            return link.SendBytes(0x0A0A0009, ObjType::IdsChannel, TOIType::FileBlock, "xyz", 3);
        if (kind == PendingRequest::Parameters)
            return link.SendRequest(0x0A0A0009, 1, TOIType::SetParameters, "<CLASS>\n</CLASS>");
        if (kind == PendingRequest::SessionRecording || kind == PendingRequest::SessionClearing)
            return link.SendRequest(0x0A0A0009, 1, TOIType::SessionRequest, "active:0\r\n");
        return 0;
    }

    FakeService service;
    DetectorLink link;
    RecordingConsole routes;
    ConsoleHandlers handlers{link, routes};
};

// Builds n lines of the form kN:value. When pad exceeds the length, zeros are inserted before the
// final CRLF, lengthening the last value. With value 7, 26 lines take 172 bytes, so pad 199
// appends 27 zeros and pad 200 appends 28.
std::string Lines(int n, const std::string& value = "1", size_t pad = 0) {
    std::string body;
    for (int i = 0; i < n; ++i)
        body += "k" + std::to_string(i) + ":" + value + "\r\n";
    if (body.size() < pad)
        body.insert(body.size() - 2, std::string(pad - body.size(), '0'));
    return body;
}

} // namespace

// A reply whose msgid is one past the pending one is ignored and leaves replyReceived false, while
// the matching reply is routed by kind. Transfer and parameter kinds stay pending after success,
// both session kinds return to None, and a clearing session announces nothing.
TEST_F(HandlersTest, SuccessRepliesActOnThePendingKindOnlyWhenTheMsgidMatches) {
    struct Case {
        PendingRequest::Kind kind;
        std::vector<std::string> expected;
        PendingRequest::Kind kindAfter;
    };
    const Case cases[] = {
        {PendingRequest::FileAnnounce, {"ack"}, PendingRequest::FileAnnounce},
        {PendingRequest::FileBlocks, {"block"}, PendingRequest::FileBlocks},
        {PendingRequest::Parameters, {"accepted"}, PendingRequest::Parameters},
        {PendingRequest::SessionRecording, {"session ok"}, PendingRequest::None},
        {PendingRequest::SessionClearing, {}, PendingRequest::None},
    };
    for (const auto& c : cases) {
        routes.calls.clear();
        SendTransferMessage(c.kind);
        link.SetPendingKind(c.kind);
        link.replyReceived = false;
        Receive(TOIType::Success, Pending() + 1, "");
        EXPECT_TRUE(routes.calls.empty()) << c.kind;
        EXPECT_FALSE(link.replyReceived);
        Receive(TOIType::Success, Pending(), "");
        EXPECT_EQ(routes.calls, c.expected) << c.kind;
        EXPECT_EQ(link.Pending().kind, c.kindAfter);
        EXPECT_TRUE(link.replyReceived);
    }
}

TEST_F(HandlersTest, TransferAcknowledgementsFollowTheTransfersOwnMessages) {
    // Requests sent while a transfer or a parameter set waits (information, log sync, the
    // reset) neither take its acknowledgement away nor stand in for it.
    const std::map<PendingRequest::Kind, std::string> routed = {
        {PendingRequest::FileAnnounce, "ack"},
        {PendingRequest::FileBlocks, "block"},
        {PendingRequest::Parameters, "accepted"},
        {PendingRequest::SessionRecording, "session ok"}};
    // A Success for the later SyncLogs request must produce nothing. Only the reply to the kind's
    // own msgid yields its single call.
    for (const auto& [kind, call] : routed) {
        routes.calls.clear();
        link.SetPendingKind(kind);
        const quint32 own = SendTransferMessage(kind);
        link.SetPendingKind(kind); // named after the send, as the session commands do
        const quint32 other =
            link.SendRequest(0x0A0A0009, ObjType::IdsChannel, TOIType::SyncLogs, nullptr);
        Receive(TOIType::Success, other, "");
        EXPECT_TRUE(routes.calls.empty()) << kind;
        Receive(TOIType::Success, own, "");
        EXPECT_EQ(routes.calls.size(), 1u) << kind;
        EXPECT_EQ(routes.calls.at(0), call);
    }
}

// A Success from the service channel matching the registration's msgid starts the info worker. The
// broadcasts are stopped afterwards so they do not outlive the test.
TEST_F(HandlersTest, RegistrationAcceptedStartsTheInfoWorkerOnce) {
    EXPECT_FALSE(link.detectorInfoStarted);
    Receive(TOIType::Success, Pending(), "", ObjType::IdsChannel);
    EXPECT_TRUE(link.detectorInfoStarted);
    link.StopInfoBroadcasts();
}

TEST_F(HandlersTest, FailureReplies) {
    // A refused registration reports a fixed text through registrationRefused.
    link.SetPendingKind(PendingRequest::Registration);
    Receive(TOIType::Failure, Pending(), "");
    EXPECT_EQ(routes.calls, std::vector<std::string>{"status 连接TOI失败"});

    // A refused announcement with body 1 resets the transfer at the replying detector.
    routes.calls.clear();
    link.SetPendingKind(PendingRequest::FileAnnounce);
    Receive(TOIType::Failure, SendTransferMessage(PendingRequest::FileAnnounce), "busy:1\r\n", 2,
            0x0A0A0009);
    ASSERT_TRUE(WaitFor([&] { return service.frames.size() == 3; }));
    EXPECT_EQ(service.Decoded(2).type, TOIType::FileReset);
    EXPECT_EQ(service.Decoded(2).dip, 0x0A0A0009u);
    EXPECT_EQ(service.Decoded(2).dobj, ObjType::IdsChannel);

    // Any other refusal ends the transfer; a late reply to its announcement counts no more.
    link.SetPendingKind(PendingRequest::FileAnnounce);
    // transferBusy is set beforehand to show that the refusal clears it.
    link.transferBusy = true;
    const quint32 announcement = SendTransferMessage(PendingRequest::FileAnnounce);
    Receive(TOIType::Failure, announcement, "busy:0\r\n");
    EXPECT_EQ(link.Pending().kind, PendingRequest::None);
    EXPECT_FALSE(link.transferBusy);
    Receive(TOIType::Success, announcement, "");
    EXPECT_TRUE(routes.calls.empty());

    // A parameter refusal is reported only while the waiting box is open, and a session failure
    // only for its own msgid. That leaves exactly one refused entry and one failed entry, and the
    // session failure leaves nothing pending.
    const quint32 set = SendTransferMessage(PendingRequest::Parameters);
    link.SetPendingKind(PendingRequest::Parameters);
    Receive(TOIType::Failure, set, ""); // no waiting box: nothing
    routes.waitingBox = true;
    Receive(TOIType::Failure, set, "");
    const quint32 session = SendTransferMessage(PendingRequest::SessionRecording);
    link.SetPendingKind(PendingRequest::SessionRecording);
    Receive(TOIType::Failure, session + 5, "");
    Receive(TOIType::Failure, session, "");
    EXPECT_EQ(routes.calls,
              (std::vector<std::string>{"refused 配置失败,请稍后再试", "session failed"}));
    EXPECT_EQ(link.Pending().kind, PendingRequest::None);
}

// A detector's parameter text is announced only while the waiting box waits for it, and only
// as the answer to the request for it (the commands choose the dialog).
TEST_F(HandlersTest, ParametersReplyIsAnnouncedWhileTheWaitingBoxWaitsForIt) {
    // Only the third try reaches the console. The first has no waiting box and the second a msgid
    // one below the pending one; in the matching third, sender object 16 becomes the parameter
    // type.
    link.SetPendingKind(PendingRequest::Parameters);
    Receive(TOIType::Parameters, Pending(), "<CLASS>\n</CLASS>"); // no waiting box
    routes.waitingBox = true;
    Receive(TOIType::Parameters, Pending() - 1, "<CLASS>\n</CLASS>");
    EXPECT_TRUE(routes.calls.empty());
    Receive(TOIType::Parameters, Pending(), "<CLASS>\n</CLASS>", 16);
    EXPECT_EQ(routes.calls, (std::vector<std::string>{"parameters 16"}));
    EXPECT_TRUE(routes.lastBody.startsWith("<CLASS>\n</CLASS>"));

    // The text answers the request for it even when other requests went out since.
    routes.calls.clear();
    // The GetParameters request is older than the SyncLogs one, yet its reply is still announced,
    // with type 1 taken from the sender object.
    const quint32 request = link.SendRequest(0x0A0A0005, 1, TOIType::GetParameters, nullptr);
    link.SendRequest(0x0A0A0005, ObjType::IdsChannel, TOIType::SyncLogs, nullptr);
    Receive(TOIType::Parameters, request, "<CLASS>\n</CLASS>", 1);
    EXPECT_EQ(routes.calls, (std::vector<std::string>{"parameters 1"}));
}

TEST_F(HandlersTest, ReportsAreCutByTheirShapes) {
    // Status values are taken by position, so cpu is values[0] and disk, the fourth field, is
    // values[3]. The address comes from the header's sender 0x0A0A0005, which is 10.10.0.5.
    Receive(TOIType::Status, 0, "cpu:87\r\nmem:40\r\nx:1\r\ndisk:2048\r\ny:2\r\n", 1);
    ASSERT_EQ(routes.status.size(), 1u);
    EXPECT_EQ(routes.status[0].values[0], 87u);
    EXPECT_EQ(routes.status[0].values[3], 2048u);
    EXPECT_EQ(DottedFromNet(routes.status[0].address), "10.10.0.5");
    // A value at its limit drops the whole message.
    Receive(TOIType::Status, 0, "cpu:" + std::string(50, '1') + "\r\n", 1);
    EXPECT_EQ(routes.status.size(), 1u);

    // The stop notice takes its address from the body, above 2^31 too.
    Receive(TOIType::Disconnected, 0, "ip:3232235781\r\ntype:16\r\na:0\r\nb:0\r\n", 2);
    ASSERT_EQ(routes.stops.size(), 1u);
    EXPECT_EQ(DottedFromNet(routes.stops[0].address), "192.168.1.5");
    EXPECT_EQ(routes.stops[0].objectType, 16);

    // The system log's source and message come from the fourth and sixth fields.
    Receive(TOIType::SystemLog, 0, "t:0\r\na:1\r\nb:2\r\nsrc:engine\r\nx:-\r\nmsg:started\r\n");
    // Of the two padded traffic bodies, 199 and 200 bytes long, only one yields a report, whose
    // values[19] is k19's 7. Among the alerts, sender object 1 gives a normal alert, 16 an
    // intranet one and 4 none.
    Receive(TOIType::Traffic, 0, Lines(26, "7", 199));
    Receive(TOIType::Traffic, 0, Lines(26, "7", 200));
    for (qint32 sobj : {4, 1, 16})
        Receive(TOIType::Alert, 0, Lines(16), sobj);
    EXPECT_EQ(routes.calls, (std::vector<std::string>{"syslog engine|started", "traffic 7",
                                                      "alert 1", "intranet 16"}));
}

// An empty Info from the service channel is not a report. It triggers three GetInfo broadcasts to
// all detectors, frames 1 to 3 after the registration.
TEST_F(HandlersTest, InfoFromTheServiceBroadcastsThreeTimes) {
    Receive(TOIType::Info, 0, "", ObjType::IdsChannel);
    ASSERT_TRUE(WaitFor([&] { return service.frames.size() == 4; }));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(service.Decoded(i).type, TOIType::GetInfo);
        EXPECT_EQ(service.Decoded(i).dip, kBroadcastHost);
        EXPECT_EQ(service.Decoded(i).dobj, ObjType::AllDetectors);
    }
    EXPECT_TRUE(routes.infos.empty());
}

TEST_F(HandlersTest, InfoReportsSyncTheClockOncePerAddressAndAskForLogs) {
    routes.clockSync = true;
    const std::string managedHere =
        "os:7\r\nconsole:167772161\r\nver:3.2\r\ndate:2026-1-5\r\ntpl:default\r\n";
    const std::string managedElsewhere =
        "os:3\r\nconsole:167772162\r\nver:3.2\r\ndate:-\r\ntpl:x\r\n";
    for (int i = 0; i < 5; ++i)
        Receive(TOIType::Info, 0, managedHere, 1, 0x0A0A0005);
    Receive(TOIType::Info, 0, managedElsewhere, 16, 0x0A0A0006);
    Receive(TOIType::Info, 0, managedHere, 1, 0x0A000001); // the console's own host
    // Every report still reaches infoReceived, and the first report's os and tpl fields give
    // platform 7 and value4 default.
    ASSERT_EQ(routes.infos.size(), 7u);
    EXPECT_EQ(routes.infos[0].platform, 7u);
    EXPECT_EQ(routes.infos[0].value4, QByteArray("default"));
    const std::vector<std::string> expected = {
        "clock 10.10.0.5",   "synclog 10.10.0.5", "synclog 10.10.0.5", "synclog 10.10.0.5",
        "synclog 10.10.0.5", "synclog 10.10.0.5", "clock 10.10.0.6",   "synclog 10.0.0.1"};
    EXPECT_EQ(routes.calls, expected);
    EXPECT_EQ(handlers.ClockSynchronised().size(), 2);
}
