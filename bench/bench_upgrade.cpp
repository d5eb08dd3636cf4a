// The rule upgrade of one detector over loopback (relay and detector simulator as child
// processes): the whole automatic upgrade with a 5,000-rule library, and the file transfer by
// file size against its floor of one round trip per 3 KiB block.
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorWiring.h"
#include "detectors/MainWindowConsole.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageTypes.h"
#include "platform/WindowMessage.h"
#include "public/GbkText.h"
#include "rules/files/RuleMapFile.h"
#include "rules/upgrade/FileBlocks.h"
#include "rules/upgrade/RuleUpgradeCommands.h"
#include "rules/upgrade/UpgradeFiles.h"
#include "shell/MainWindow.h"
#include "shell/ShellSeams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

using namespace lk;

namespace {

constexpr int kRules = 5000;
constexpr quint32 kDetector = 0x0A0A000B; // 10.10.0.11
const DetectorKey kKey{HostToNet(kDetector), 1, 7};

// The replies to a transfer's closing information requests make the console send log
// synchronisation requests, which take over the one pending request: a transfer started while
// they come would lose an acknowledgement. Measurements leave them this long to settle.
constexpr int kSettleMs = 300;

bool Wait(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

RuleMap SampleRules() {
    RuleMap map;
    for (int i = 0; i < kRules; ++i) {
        const quint32 id = 10000 + quint32(i) * 3;
        map[id] = {id,
                   quint32(i % 4) | quint32(1 + i % 30) << 20,
                   0x20001u | quint32(i % 7) << 2,
                   "YWxlcnQgdGNwIGFueSBhbnkgLT4gYW55IDgwIChtc2c6IkN1c3RvbSI7KQ==",
                   ToGbk(QStringLiteral("规则 <%1> & \"事件\"").arg(i)),
                   i % 3 != 0};
    }
    return map;
}

// The console (main window, detector commands, rule upgrade) linked through the relay to one
// simulated network detector.
class Loopback {
public:
    Loopback() {
        QDir(dir.path()).mkpath("etc");
        QDir(dir.path()).mkpath("template");
        SaveTemplateFile(UpgradeFiles::SystemTemplate(dir.path()),
                         {"9.0.0", "2026-12-1 9:00:00", "bench"}, SampleRules());
        const QString bin = QCoreApplication::applicationDirPath();
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(bin + "/toi-service", {"--console-port", "0", "--detector-port", "0"});
        static const QRegularExpression ports("console-port (\\d+) detector-port (\\d+)");
        QByteArray out;
        QRegularExpressionMatch m;
        Wait([&] {
            out += service.readAll();
            m = ports.match(QString::fromUtf8(out));
            return m.hasMatch();
        });
        ShellSeams seams;
        seams.showTip = [](QWidget*, const QString&) { return false; };
        seams.exitPauseMs = 0;
        wiring = DetectorWiring::Install(seams);
        commands = std::make_shared<RuleUpgradeCommands>(
            wiring->Commands(), wiring->Console(),
            [this]() -> DetectorLink* { return mainWindow ? &mainWindow->Link() : nullptr; },
            [w = wiring.get()] { return w->Table(); });
        mainWindow = std::make_unique<MainWindow>(dir.path(), std::move(seams));
        wiring->Attach(*mainWindow);
        commands->Connect(*mainWindow);
        // Counts the announcement acknowledgements on their way to the upgrade.
        QObject::connect(&mainWindow->Reports(), &ConsoleHandlers::transferAcknowledged,
                         mainWindow.get(), [this] { ++acknowledged; });
        commands->Upgrade().Transfer().mainObject = mainWindow.get();
        mainWindow->SetServicePort(quint16(m.captured(1).toInt()));
        // The start-up broadcasts take the one pending request over: have them before measuring.
        mainWindow->Link().SetInfoBroadcastTiming(0, 0);
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        Wait([&] { return mainWindow->Link().IsConnected(); });
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(bin + "/detector-sim",
                  {"--port", m.captured(2), "--seed", "1", "--sandbox", dir.filePath("sandbox"),
                   "--alert-rate", "0", "--status-interval", "1000", "--rule-version", "1.0.0",
                   "--detector", "10.10.0.11,1,7"});
        ready = Wait([&] {
            DetectorTable* t = wiring->Table();
            return t && t->FindDetectorRow(kKey) >= 0;
        });
        // The 30-second check would start upgrades of its own in the middle of a measurement.
        wiring->Console().upgradeRunning = true;
        Wait([&] { return false; }, 500);
    }
    ~Loopback() {
        mainWindow.reset();
        for (QProcess* p : {&sim, &service}) {
            p->terminate();
            p->waitForFinished(5000);
        }
    }
    // One request/reply round trip through the relay: a one-byte file's announcement, which
    // the detector acknowledges at once (and forgets with the reset that follows).
    double RoundTripMs(int samples = 50) {
        DetectorLink& link = mainWindow->Link();
        const QByteArray body = "filemode:448\r\nfilesize:1\r\ndirname:/usr/local/corvane/rule\r\n"
                                "filename:probe\r\nmd5sum:0cc175b9c0f1b6a831c399e269772661";
        qint64 ns = 0;
        QElapsedTimer clock;
        for (int i = 0; i < samples; ++i) {
            clock.start();
            const int before = acknowledged;
            link.SetPendingKind(PendingRequest::FileAnnounce);
            link.SendRequest(kDetector, ObjType::IdsChannel, TOIType::FileAnnounce, body);
            if (!Wait([&] { return acknowledged > before; }, 5000)) {
                return -1;
            }
            ns += clock.nsecsElapsed();
            link.SendRequest(kDetector, ObjType::IdsChannel, TOIType::FileReset, nullptr);
            // Lets the reset be acknowledged by TCP before the next probe (no coalescing wait).
            QThread::msleep(60);
            QCoreApplication::processEvents();
        }
        return double(ns) / 1e6 / samples;
    }

    QTemporaryDir dir;
    QProcess service, sim;
    std::shared_ptr<DetectorWiring> wiring;
    std::shared_ptr<RuleUpgradeCommands> commands;
    int acknowledged = 0;
    std::unique_ptr<MainWindow> mainWindow;
    bool ready = false;
};

// Made at the first benchmark that needs it, ended before the application object: a window
// must not outlive it.
std::unique_ptr<Loopback>& PeersSlot() {
    static std::unique_ptr<Loopback> peers;
    return peers;
}

Loopback& Peers() {
    if (!PeersSlot())
        PeersSlot() = std::make_unique<Loopback>();
    return *PeersSlot();
}

void BM_AutomaticUpgrade5000Rules(benchmark::State& state) {
    Loopback& p = Peers();
    if (!p.ready) {
        state.SkipWithError("no detector");
        return;
    }
    for (auto _ : state) {
        p.wiring->Console().upgradeRunning = true;
        p.commands->Upgrade().UpgradeDetectorRules(kKey, false);
        if (p.wiring->Console().upgradeRunning)
            state.SkipWithError("upgrade did not end");
        state.PauseTiming();
        Wait([] { return false; }, kSettleMs);
        state.ResumeTiming();
    }
    p.wiring->Console().upgradeRunning = true; // keeps the 30-second check out of the way
    // The size of what went over: the generated file, as it is written.
    UpgradeFiles::GenerateFromSystemTemplate(p.dir.path(), p.dir.filePath("probe.xml"));
    const qint64 bytes = QFileInfo(p.dir.filePath("probe.xml")).size();
    state.counters["file_bytes"] = double(bytes);
    state.counters["blocks"] =
        double((bytes + FileBlocks::kBlockBytes - 1) / FileBlocks::kBlockBytes);
}
BENCHMARK(BM_AutomaticUpgrade5000Rules)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_TransferBySize(benchmark::State& state) {
    Loopback& p = Peers();
    if (!p.ready) {
        state.SkipWithError("no detector");
        return;
    }
    const qint64 size = state.range(0);
    const QString path = p.dir.filePath("payload.bin");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 31 + i / 977);
        f.write(bytes);
    }
    Wait([] { return false; }, kSettleMs);
    const double rtt = p.RoundTripMs();
    const qint64 blocks = (size + FileBlocks::kBlockBytes - 1) / FileBlocks::kBlockBytes;
    QElapsedTimer clock;
    qint64 totalNs = 0;
    for (auto _ : state) {
        clock.start();
        const TransferOutcome out = p.commands->Upgrade().Transfer().TransferFile(
            kDetector, path, QStringLiteral("/usr/local/corvane/rule"));
        totalNs += clock.nsecsElapsed();
        if (!out.completed)
            state.SkipWithError("transfer incomplete");
        state.PauseTiming();
        Wait([] { return false; }, kSettleMs);
        state.ResumeTiming();
    }
    const double ms = double(totalNs) / 1e6 / double(state.iterations());
    state.counters["blocks"] = double(blocks);
    state.counters["rtt_ms"] = rtt;
    state.counters["ms_per_block"] = ms / double(blocks);
    state.counters["ratio_to_floor"] = ms / (double(blocks) * rtt);
    state.SetBytesProcessed(qint64(state.iterations()) * size);
}
BENCHMARK(BM_TransferBySize)
    ->Arg(3 * 1024)
    ->Arg(30 * 1024)
    ->Arg(300 * 1024)
    ->Arg(1200 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PeersSlot().reset();
    return 0;
}
