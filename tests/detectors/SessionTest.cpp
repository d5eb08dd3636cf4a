// TCP session recording: the request bodies, the recorder's start/stop/timer, the request
// dialog, the button blink, and the requests and replies through the main window.
#include "DetectorTestSupport.h"
#include "FakeService.h"
#include "LivePeers.h"
#include "QtTestSupport.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorWiring.h"
#include "detectors/SessionButtonBlinker.h"
#include "detectors/SessionRecorder.h"
#include "detectors/SessionRecordingDialog.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "public/Base64.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

// Exercises TCP session recording at several levels: the rule text and request body the recorder
// builds, its start, stop and stop-timer sequence, the recording dialog's fields and address
// checks, the button blinker's steps, and a main window talking to a scripted service and then to
// live peers. RecorderFixture's callbacks write each send and pause down in order, so the early
// tests assert on that sequence instead of on traffic. The windowed tests reach the recorder
// through the wiring's commands and decode the frames the service received, keeping only session
// requests. The widgets environment is registered at static initialisation so every test here can
// build widgets.
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// Builds the exact body the recorder is expected to send: a rule element whose ruleid, danger,
// action and msg are fixed, so only `active` and the Base64 rule text vary; Request(1, kWebRule)
// is the start body and Request(0, kWebRule) the stop body of the same rule.
QByteArray Request(quint32 active, const QByteArray& base64Rule) {
    return QByteArray("<rule>\n<rulesession ruleid=\"100000\" danger=\"1\" action=\"262144\" "
                      "active=\"") +
           QByteArray::number(active) + "\" ruletext=\"" + base64Rule +
           "\" msg=\"TCP SESSION\" />\n</rule>";
}

// "alert tcp any any <> 10.1.1.5 80 (msg:"TCP SESSION")" in Base64.
const char* const kWebRule =
    "YWxlcnQgdGNwIGFueSBhbnkgPD4gMTAuMS4xLjUgODAgKG1zZzoiVENQIFNFU1NJT04iKQ==";
const SessionPattern kWebPattern{QStringLiteral("0.0.0.0"), 0, QStringLiteral("10.1.1.5"), 80};

// A recorder whose requests and pauses are only written down, in order.
struct RecorderFixture {
    // One captured send: the message number, the target address exactly as the recorder passed it,
    // and the body.
    struct Request {
        int number;
        quint32 address;
        QByteArray body;
    };
    std::vector<Request> requests;
    // Sends and pauses share this one list so the order between them can be checked, as in
    // StartWhileActiveStopsPausesThenStarts.
    std::vector<QString> events; // "start", "stop", "pause 1000"
    // The first callback receives each request and the second each pause in milliseconds; requests
    // and events are declared above the recorder, so both vectors are constructed before the
    // lambdas that capture `this` can run.
    SessionRecorder recorder{
        [this](int number, quint32 address, const QByteArray& body) {
            requests.push_back({number, address, body});
            // Any number other than WM_SESSION_START is logged as "stop"; requests keeps the real
            // number, so tests that care check it there.
            events.push_back(number == WM_SESSION_START ? QStringLiteral("start")
                                                        : QStringLiteral("stop"));
        },
        [this](int ms) { events.push_back(QStringLiteral("pause %1").arg(ms)); }};
};

} // namespace

TEST(SessionRecorder, RuleTextFromPattern) {
    const struct {
        SessionPattern pattern;
        const char* text;
    } cases[] = {
        {kWebPattern, "alert tcp any any <> 10.1.1.5 80 (msg:\"TCP SESSION\")"},
        {{QStringLiteral("0.0.0.0"), 0, QStringLiteral("0.0.0.0"), 1},
         "alert tcp any any <> any 1 (msg:\"TCP SESSION\")"},
        {{QStringLiteral("192.168.0.9"), 1024, QStringLiteral("10.0.0.1"), 23},
         "alert tcp 192.168.0.9 1024 <> 10.0.0.1 23 (msg:\"TCP SESSION\")"},
        {{QStringLiteral("0.0.0.0"), 65535, QStringLiteral("172.16.0.1"), 65535},
         "alert tcp any 65535 <> 172.16.0.1 65535 (msg:\"TCP SESSION\")"},
    };
    // The expected text is streamed so a failure names its row.
    for (const auto& c : cases)
        EXPECT_EQ(SessionRecorder::RuleText(c.pattern), QByteArray(c.text)) << c.text;
}

TEST(SessionRecorder, StartSendsTheRuleAndStopRepeatsItInactive) {
    RecorderFixture f;
    f.recorder.SetTarget(HostToNet(0x0A000005));
    EXPECT_FALSE(f.recorder.Active());
    f.recorder.Stop(); // nothing running: nothing sent
    EXPECT_TRUE(f.requests.empty());

    f.recorder.Start(kWebPattern, 0);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].number, WM_SESSION_START);
    EXPECT_EQ(f.requests[0].address, HostToNet(0x0A000005));
    EXPECT_EQ(f.requests[0].body, Request(1, kWebRule));
    EXPECT_TRUE(f.recorder.Active());
    EXPECT_FALSE(f.recorder.StopTimer().isActive()); // 0 s: no automatic stop

    // The stop carries the same rule text as the start, only with active="0".
    f.recorder.Stop();
    ASSERT_EQ(f.requests.size(), 2u);
    EXPECT_EQ(f.requests[1].number, WM_SESSION_STOP);
    EXPECT_EQ(f.requests[1].body, Request(0, kWebRule));
    EXPECT_FALSE(f.recorder.Active());
    // After the stop the held rule is reset, so its ruleid reads 0 although both sent bodies
    // carried 100000.
    EXPECT_EQ(f.recorder.Rule().ruleid, 0u);
}

// A second Start while a recording runs sends a stop for the old rule, pauses 1000 ms through the
// pause callback, then sends the start for the new rule.
TEST(SessionRecorder, StartWhileActiveStopsPausesThenStarts) {
    RecorderFixture f;
    // 300 s arms the stop timer for the first recording, which the second Start must disarm.
    f.recorder.Start(kWebPattern, 300);
    const SessionPattern telnet{QStringLiteral("192.168.0.9"), 1024, QStringLiteral("10.0.0.1"),
                                23};
    f.recorder.Start(telnet, 0);
    EXPECT_EQ(f.events,
              (std::vector<QString>{QStringLiteral("start"), QStringLiteral("stop"),
                                    QStringLiteral("pause 1000"), QStringLiteral("start")}));
    ASSERT_EQ(f.requests.size(), 3u);
    EXPECT_EQ(f.requests[1].body, Request(0, kWebRule)); // the old rule is the one stopped
    // Built from RuleText and Base64Encode rather than a literal, so this also checks that the
    // body embeds the encoded rule text for a pattern with explicit addresses and ports.
    EXPECT_EQ(f.requests[2].body, Request(1, Base64Encode(SessionRecorder::RuleText(telnet))));
    // The new recording has no time: the old recording's timer must not stop it.
    EXPECT_FALSE(f.recorder.StopTimer().isActive());
}

// The timer interval is seconds times 1000, e.g. 300 → 300000 ms; the largest dialog value, 99999
// s, gives 99999000 ms, which still fits in an int.
TEST(SessionRecorder, StopTimerIntervalAndExpiry) {
    const struct {
        int seconds;
        int intervalMs;
    } cases[] = {{1, 1000}, {300, 300000}, {99999, 99999000}};
    for (const auto& c : cases) {
        RecorderFixture f;
        f.recorder.Start(kWebPattern, c.seconds);
        EXPECT_TRUE(f.recorder.StopTimer().isActive()) << c.seconds;
        EXPECT_EQ(f.recorder.StopTimer().interval(), c.intervalMs) << c.seconds;
    }
    // When the timer fires the recording is stopped once.
    RecorderFixture f;
    f.recorder.Start(kWebPattern, 5);
    // Restarting the timer with a zero interval makes it fire on the next event-loop pass instead
    // of after 5 s; WaitFor keeps the loop running until the recording is inactive.
    f.recorder.StopTimer().start(0);
    ASSERT_TRUE(WaitFor([&] { return !f.recorder.Active(); }));
    // Exactly one stop follows the start, so the expiry sends a single stop request.
    ASSERT_EQ(f.requests.size(), 2u);
    EXPECT_EQ(f.requests[1].number, WM_SESSION_STOP);
    EXPECT_EQ(f.requests[1].body, Request(0, kWebRule));
    EXPECT_FALSE(f.recorder.StopTimer().isActive());
}

TEST(SessionDialog, FieldsRangesDefaultsAndCaption) {
    RecordingConsole console;
    RecorderFixture f;
    SessionRecordingDialog dialog(f.recorder, console);
    const struct {
        QSpinBox* spin;
        int low, high, value;
    } spins[] = {{dialog.SourcePortEdit(), 0, 65535, 0},
                 {dialog.DestinationPortEdit(), 1, 65535, 1},
                 {dialog.SecondsEdit(), 0, 99999, 300}};
    // objectName identifies which spin box failed.
    for (const auto& s : spins) {
        EXPECT_EQ(s.spin->minimum(), s.low) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->maximum(), s.high) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->value(), s.value) << s.spin->objectName().toStdString();
    }
    EXPECT_EQ(dialog.SourceEdit()->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(dialog.DestinationEdit()->text(), QStringLiteral("0.0.0.0"));

    dialog.SetTarget(HostToNet(0x0A010105));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("TCP SESSION记录 - [ 10.1.1.5 ]"));
    EXPECT_EQ(f.recorder.Target(), HostToNet(0x0A010105));
}

TEST(SessionDialog, StartUsesTheFieldsAndRefusesBadAddresses) {
    RecordingConsole console;
    RecorderFixture f;
    SessionRecordingDialog dialog(f.recorder, console);
    // These fields give the same pattern as kWebPattern with no time, so the start body equals
    // Request(1, kWebRule) and no timer runs.
    dialog.DestinationEdit()->setText(QStringLiteral("10.1.1.5"));
    dialog.DestinationPortEdit()->setValue(80);
    dialog.SecondsEdit()->setValue(0);
    ASSERT_TRUE(dialog.StartRecording());
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].body, Request(1, kWebRule));
    EXPECT_FALSE(f.recorder.StopTimer().isActive());

    // Three octets, an octet above 255, and an empty text are each refused before anything is
    // sent.
    for (const char* bad : {"10.1.1", "300.1.1.1", ""}) {
        dialog.SourceEdit()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(dialog.StartRecording()) << bad;
    }
    EXPECT_EQ(f.requests.size(), 1u); // nothing stopped or sent for a bad pattern
}

// The step length is cut to 40 ms to keep the test short; each blink posts steps 0 to 8 and then
// 1024, and the loop runs twice to show the blinker can start again once a blink has ended.
TEST(SessionBlink, NineStepsOneApartThenDoneOneBlinkAtATime) {
    std::vector<std::pair<qint64, qint64>> posts; // step, ms since the start
    QElapsedTimer clock;
    // Each posted step is stored with the milliseconds elapsed since that blink's start.
    SessionButtonBlinker blinker([&](qint64 step) { posts.push_back({step, clock.elapsed()}); });
    blinker.stepMs = 40;
    for (int blink = 0; blink < 2; ++blink) {
        SCOPED_TRACE(blink);
        posts.clear();
        clock.start();
        ASSERT_TRUE(blinker.Start());
        EXPECT_EQ(posts.size(), 1u);   // the first step at once
        EXPECT_FALSE(blinker.Start()); // one blink at a time
        ASSERT_TRUE(WaitFor([&] { return !blinker.Blinking(); }));
        std::vector<qint64> steps;
        for (const auto& [step, at] : posts)
            steps.push_back(step);
        EXPECT_EQ(steps, (std::vector<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 1024}));
        // One step apart (timers may fire a little early, never much).
        for (size_t i = 1; i < posts.size(); ++i)
            EXPECT_GE(posts[i].second - posts[i - 1].second, 35) << i;
    }
}

namespace {

// The commands inside a main window linked to a stand-in service.
class SessionLive : public ::testing::Test {
protected:
    // Builds the window in a temporary directory, switches session refresh off, points it at the
    // service's port and posts the deferred start; setup finishes only when the link is connected
    // and the service has received at least one frame.
    void SetUp() override {
        mainWindow = MakeConsoleWindow(dir.path(), wiring);
        wiring->Commands().sessionRefresh = false;
        mainWindow->SetServicePort(service.Port());
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        ASSERT_TRUE(
            WaitFor([&] { return mainWindow->Link().IsConnected() && !service.frames.empty(); }));
    }
    // The link is disconnected before the window is destroyed.
    void TearDown() override {
        mainWindow->Link().Disconnect();
        mainWindow.reset();
    }
    // The session requests the console sent after frame `from`.
    std::vector<TOIHeader> SessionFrames(size_t from, std::vector<QByteArray>& bodies) {
        // Appends to `bodies` rather than replacing it, so callers that poll pass `bodies = {}` to
        // start each attempt empty.
        std::vector<TOIHeader> out;
        for (size_t i = from; i < service.frames.size(); ++i) {
            TOIHeader h = service.Decoded(i);
            if (h.type != TOIType::SessionRequest)
                continue;
            // A header without data gives an empty body instead of dereferencing null.
            QByteArray body = h.data ? QByteArray(h.data) : QByteArray();
            if (body.endsWith("\r\n\r\n")) // the frame's end
                body.chop(4);
            bodies.push_back(body);
            out.push_back(h);
        }
        return out;
    }
    // Returns the recorder held by the wiring's commands, the same one the window's session
    // requests go through.
    SessionRecorder& Recorder() { return wiring->Commands().Recorder(); }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    FakeService service;
    std::shared_ptr<DetectorWiring> wiring;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace

// A start answered with success or failure shows an information or a warning box with the catalog
// caption; a stop shows no box either way. Sending a request sets the link's pending kind, and the
// reply clears it in every case except a failed stop.
TEST_F(SessionLive, RequestsCarryPendingKindsAndRepliesShowTheirBoxes) {
    struct Case {
        bool stop;
        quint32 reply;
        int pendingKind;
        const char* shown; // nullptr: no box
        MessageBox::Icon icon;
    };
    const Case cases[] = {
        {false, TOIType::Success, PendingRequest::SessionRecording, "发送TCP SESSION信息完毕",
         MessageBox::Icon::Information},
        {false, TOIType::Failure, PendingRequest::SessionRecording,
         "发送TCP SESSION信息时发生错误,请稍后再试", MessageBox::Icon::Warning},
        {true, TOIType::Success, PendingRequest::SessionClearing, nullptr, {}},
        {true, TOIType::Failure, PendingRequest::SessionClearing, nullptr, {}},
    };
    Recorder().SetTarget(HostToNet(0x0A010105));
    // Counts every session request, including those sent only to prepare a case, so the wait below
    // can compare it with the number of session frames received.
    size_t requests = 0; // session requests sent so far
    auto request = [&](bool stop) {
        ++requests;
        if (stop)
            Recorder().Stop();
        else
            Recorder().Start(kWebPattern, 0);
    };
    for (const Case& c : cases) {
        box->Clear();
        // Each case begins from the state its request needs (no stop-before-start here).
        if (c.stop != Recorder().Active())
            request(!c.stop);
        // E.g. the first stop case finds the recorder inactive, so a start is sent first and
        // `requests` rises by two.
        request(c.stop);
        std::vector<QByteArray> bodies;
        ASSERT_TRUE(WaitFor([&] { return SessionFrames(0, bodies = {}).size() == requests; }));
        // The last session frame is the request just sent, and its msgid is what the reply below
        // must echo.
        const TOIHeader h = SessionFrames(0, bodies = {}).back();
        // Compared against the host-order form of the address that was given to SetTarget in
        // network order.
        EXPECT_EQ(h.dip, 0x0A010105u);
        EXPECT_EQ(h.dobj, ObjType::NetworkDetector);
        EXPECT_EQ(bodies.back(), Request(c.stop ? 0 : 1, kWebRule)) << c.stop << c.reply;
        EXPECT_EQ(mainWindow->Link().Pending().kind, c.pendingKind);

        service.Send(c.reply, h.msgid);
        if (c.shown) {
            ASSERT_TRUE(WaitFor([&] { return !box->Seen().empty(); }));
            EXPECT_EQ(box->Seen()[0].text, QString::fromUtf8(c.shown));
            EXPECT_EQ(box->Seen()[0].icon, c.icon);
            EXPECT_EQ(box->Seen()[0].caption, QString::fromUtf8(MessageCatalog::kCaption));
        }
        // Only a stop answered with Failure leaves SessionClearing pending; e.g. row three (stop,
        // Success) must clear, row four (stop, Failure) must not.
        const bool clears = !(c.stop && c.reply == TOIType::Failure);
        if (clears)
            ASSERT_TRUE(WaitFor([&] { return mainWindow->Link().Pending().kind == 0; }));
        else
            EXPECT_EQ(mainWindow->Link().Pending().kind, c.pendingKind);
        // For stop rows the box list is still empty after the pending state settled, so no box was
        // raised by the reply.
        if (!c.shown) {
            EXPECT_TRUE(box->Seen().empty());
        }
    }
}

// Closing without prompts sends a stop for the running recording; frames from before the close are
// skipped through `before`.
TEST_F(SessionLive, ClosingTheConsoleStopsTheRecording) {
    Recorder().SetTarget(HostToNet(0x0A010105));
    Recorder().Start(kWebPattern, 0);
    const size_t before = service.frames.size();
    mainWindow->CloseWithoutQuestions();
    std::vector<QByteArray> bodies;
    ASSERT_TRUE(WaitFor([&] { return !SessionFrames(before, bodies = {}).empty(); }));
    SessionFrames(before, bodies = {});
    EXPECT_EQ(bodies.back(), Request(0, kWebRule));
    EXPECT_FALSE(Recorder().Active());
}

// Runs against live peers: copies class.conf into a temporary etc directory, starts the service
// for its console and detector ports, connects the window, then starts a fleet with a single
// detector and waits up to 20 s for it to run before recording a session.
TEST(SessionWithSimulator, DetectorAcceptsTheRequestAndStreamsSessionData) {
    QTemporaryDir dir;
    ScopedScriptedBox box;
    LivePeers peers;
    QDir(dir.path()).mkpath("etc");
    QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                dir.filePath("etc/class.conf"));
    const auto [consolePort, detectorPort] = peers.StartService();
    // A port that is not positive means the service failed to start; its output is printed with
    // the failure.
    ASSERT_GT(consolePort, 0) << peers.output.constData();

    std::shared_ptr<DetectorWiring> wiring;
    auto mainWindow = MakeConsoleWindow(dir.path(), wiring);
    mainWindow->SetServicePort(quint16(consolePort));
    PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
    ASSERT_TRUE(WaitFor([&] { return mainWindow->Link().IsConnected(); }));
    peers.StartFleet({"--port", QString::number(detectorPort), "--seed", "7", "--sandbox",
                      dir.filePath("sandbox"), "--alert-rate", "0", "--status-interval", "200",
                      "--detector", "10.10.0.12,1,7"});
    const DetectorKey key{HostToNet(0x0A0A000C), 1, 7};
    ASSERT_TRUE(WaitFor([&] { return wiring->Table()->IsDetectorRunning(key); }, 20000))
        << peers.sim.readAll().constData();

    SessionRecorder& recorder = wiring->Commands().Recorder();
    recorder.SetTarget(key.ip);
    box->Clear();
    recorder.Start(kWebPattern, 0);
    ASSERT_TRUE(WaitFor([&] { return !box->Seen().empty(); })) << peers.sim.readAll().constData();
    // The detector's acceptance of the start is shown as catalog message 56.
    EXPECT_EQ(box->Seen()[0].text, MessageCatalog::Message(56));
    // Session records arrive and make the session button blink.
    EXPECT_TRUE(WaitFor([&] { return mainWindow->SessionImage() == 11; }, 10000));
    recorder.Stop();
    EXPECT_TRUE(WaitFor([&] { return mainWindow->Link().Pending().kind == 0; }));
    EXPECT_EQ(box->Seen().size(), 1u); // the stop is acknowledged without a box
    // The blink ends on the button's normal image.
    EXPECT_TRUE(WaitFor([&] { return !wiring->Commands().Blinker().Blinking(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return mainWindow->SessionImage() == 9; }));
    mainWindow.reset();
}
