// How the detector commands wait for a detector: in the event loop, for as long as before, with
// the processor left alone; and the intranet restart's pause that lets no event through.
#include "DetectorTestSupport.h"
#include "detectors/AgentRestart.h"
#include "detectors/DetectorCommands.h"
#include "detectors/IntranetRestart.h"
#include "messaging/MessageTypes.h"
#include "platform/EventLoopWait.h"
#include "shell/WaitingBox.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

QString LastLine(const WaitingBox* box) {
    return box && box->LineCount() ? box->LineText(box->LineCount() - 1) : QString();
}

// The detector commands over a detector window of their own; one detector keeps running
// whatever it is asked.
class CommandWaitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane.OnStatus(Status("10.20.0.5", 16));
        ASSERT_TRUE(commands.IsDetectorRunning(key));
        console.current = key;
    }
    void TearDown() override {
        if (WaitingBox* box = commands.OpenBox())
            box->close();
    }

    ScopedScriptedBox box;
    RecordingConsole console;
    DetectorWindow pane{console};
    DetectorCommands commands{console, [this] { return &pane.Table(); }};
    const DetectorKey key{Net("10.20.0.5"), 16, 3};
};

} // namespace

TEST_F(CommandWaitsTest, ALongWaitKeepsItsLengthAndLeavesTheProcessorAlone) {
    constexpr int kWaitMs = 2000;
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* timeoutLine;
    };
    const Case cases[] = {
        {"stop command",
         [&] {
             commands.waitChecks = kWaitMs / commands.waitSleepMs;
             commands.StopDetector();
         },
         "停止探测器运行超时，请稍后再试"},
        {"restart after new parameters",
         [&] {
             commands.parameterWaitMs = kWaitMs;
             commands.ShowWaitingBox();
             EXPECT_FALSE(AgentRestart(commands, console).Run(key, true, false));
         },
         "停止探测器运行超时，请稍后再试"},
        {"intranet restart",
         [&] {
             IntranetRestart::Limits limits;
             limits.stopLimitMs = kWaitMs;
             commands.ShowWaitingBox();
             EXPECT_FALSE(IntranetRestart(commands, console, limits).Run(key));
         },
         "停止探测器运行超时，可能是网络忙"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.sent.clear();
        // Looks in once the wait is under way: events flow, and the console knows it waits.
        bool waiting = false;
        QObject scope;
        QTimer::singleShot(200, &scope, [&] { waiting = EventLoopWait::InProgress(); });
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = ProcessCpuMs();
        c.run();
        const qint64 cpu = ProcessCpuMs() - cpuBefore;
        const qint64 elapsed = wall.elapsed();
        EXPECT_TRUE(waiting);
        EXPECT_GE(elapsed, kWaitMs);
        EXPECT_LT(cpu, elapsed / 2) << cpu << " ms of processor time in " << elapsed << " ms";
        ASSERT_FALSE(console.sent.empty());
        EXPECT_EQ(console.sent.front().type, TOIType::StopProgram);
        EXPECT_EQ(LastLine(commands.OpenBox()), QString::fromUtf8(c.timeoutLine));
        commands.OpenBox()->close();
    }
}

namespace {

// Notes when each request to a detector was sent and how many timer ticks had been handled by
// then.
class TimedConsole : public RecordingConsole {
public:
    quint32 SendRequest(quint32 dip, qint32 dobj, quint32 type, const QByteArray& body) override {
        requests.push_back({type, clock.elapsed(), ticks});
        return RecordingConsole::SendRequest(dip, dobj, type, body);
    }
    struct Request {
        quint32 type;
        qint64 atMs;
        int ticks;
    };
    QElapsedTimer clock;
    int ticks = 0;
    std::vector<Request> requests;
};

} // namespace

TEST(IntranetRestartTest, PausesWithoutEventsThenRepeatsTheStartWithEventsFlowing) {
    ScopedScriptedBox box;
    TimedConsole console;
    DetectorWindow pane(console); // the detector has no row: it has stopped and never runs
    DetectorCommands commands(console, [&] { return &pane.Table(); });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++console.ticks; });
    ticker.start(5);
    IntranetRestart::Limits limits;
    limits.pauseSleeps = 30; // 300 ms
    limits.startRepeatMs = 150;
    const DetectorKey key{Net("10.20.0.6"), 16, 3};

    const QPointer<WaitingBox> waiting = commands.ShowWaitingBox();
    console.clock.start();
    EXPECT_FALSE(IntranetRestart(commands, console, limits).Run(key));

    const auto& r = console.requests;
    ASSERT_EQ(r.size(), 1u + IntranetRestart::Limits::kStartRepeats);
    EXPECT_EQ(r[0].type, TOIType::StopProgram);
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_EQ(r[i].type, TOIType::StartProgram) << i;
    // Between the stop and the first start: the pause, and not one event handled.
    EXPECT_GE(r[1].atMs - r[0].atMs, 300);
    EXPECT_EQ(r[1].ticks, r[0].ticks);
    // Each start is repeated after the repeat time, events flowing meanwhile.
    for (size_t i = 2; i < r.size(); ++i) {
        EXPECT_GE(r[i].atMs - r[i - 1].atMs, 150) << i;
        EXPECT_GT(r[i].ticks, r[i - 1].ticks) << i;
    }
    ASSERT_TRUE(waiting);
    const QStringList lines = {QStringLiteral("规则发送成功"),
                               QStringLiteral("使新规则生效需要重新启动探测器"),
                               QStringLiteral("停止探测器运行"), QStringLiteral("启动探测器"),
                               QStringLiteral("启动探测器运行超时，可能是网络忙")};
    QStringList shown;
    for (int i = 0; i < waiting->LineCount(); ++i)
        shown << waiting->LineText(i);
    EXPECT_EQ(shown, lines);
    waiting->close();
}
