#pragma once
#include "FakeService.h"
#include "QtTestSupport.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorWiring.h"
#include "detectors/MainWindowConsole.h"
#include "rules/upgrade/RuleUpgradeCommands.h"
#include "shell/MainWindow.h"
#include "shell/ShellSeams.h"
#include "shell/WaitingBox.h"
#include "shell/WidgetTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <vector>

namespace lk::test {

// A main window with the detector commands and the rule upgrade's connected, as the program
// connects them.
struct UpgradeConsole {
    explicit UpgradeConsole(const QString& dir) {
        ShellSeams seams;
        seams.showTip = [](QWidget*, const QString&) { return false; };
        seams.exitPauseMs = 0;
        wiring = DetectorWiring::Install(seams);
        commands = std::make_shared<RuleUpgradeCommands>(
            wiring->Commands(), wiring->Console(),
            [this]() -> DetectorLink* { return mainWindow ? &mainWindow->Link() : nullptr; },
            [w = wiring.get()] { return w->Table(); });
        commands->Upgrade().pauseUnitMs = 10;
        mainWindow = std::make_unique<MainWindow>(dir, std::move(seams));
        wiring->Attach(*mainWindow);
        commands->Connect(*mainWindow);
        commands->Upgrade().Transfer().mainObject = mainWindow.get();
    }
    ~UpgradeConsole() {
        if (QWidget* open = wiring->Commands().OpenBox())
            open->close();
        mainWindow.reset();
    }
    // Connects to the service at `port`; false when the link did not come up.
    bool Connect(quint16 port) {
        mainWindow->SetServicePort(port);
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        return WaitFor([&] { return mainWindow->Link().IsConnected(); });
    }
    RuleUpgrade& Upgrade() { return commands->Upgrade(); }

    std::shared_ptr<DetectorWiring> wiring;
    std::shared_ptr<RuleUpgradeCommands> commands;
    std::unique_ptr<MainWindow> mainWindow;
};

// One frame the console sent, with its body bytes and when it arrived.
struct SeenFrame {
    TOIHeader header;
    QByteArray body;
    qint64 atMs;
};

// The service stand-in, taking frames up to the largest a peer accepts (file blocks are longer
// than the console's own limit); replies come from the detector's host.
class LoopbackService : public FakeService {
public:
    LoopbackService() : FakeService(FrameScanner::kLargestMessage) {}
    void Send(quint32 type, quint32 msgid) { SendFrom(0x0A0A000B, 0x7F000001, type, msgid); }
};

// A detector played by the test over a loopback stand-in for the message service: it answers
// announcements and blocks as told and records every frame.
class ScriptedDetector {
public:
    ScriptedDetector() {
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
        poll.start(1);
    }
    quint16 Port() const { return service.Port(); }

    bool acknowledgeAnnouncement = true;
    bool acknowledgeBlocks = true;
    int firstBlockAckDelayMs = 0; // holds the first block's acknowledgement back
    // Called after each block is recorded (before it is acknowledged).
    std::function<void(int blockIndex)> onBlock;

    std::vector<SeenFrame> frames;
    QByteArray received;
    std::vector<qint64> blockAckAtMs;
    QElapsedTimer clock;

    int Count(quint32 type) const {
        int n = 0;
        for (const SeenFrame& f : frames)
            n += f.header.type == type;
        return n;
    }
    std::vector<const SeenFrame*> OfType(quint32 type) const {
        std::vector<const SeenFrame*> out;
        for (const SeenFrame& f : frames)
            if (f.header.type == type)
                out.push_back(&f);
        return out;
    }

private:
    void Poll() {
        while (seen_ < service.frames.size()) {
            const std::string& raw = service.frames[seen_];
            SeenFrame f{service.Decoded(seen_), {}, clock.elapsed()};
            const size_t at = raw.find("data:");
            if (at != std::string::npos && raw.size() >= at + 5 + 4)
                f.body = QByteArray(raw.data() + at + 5, qsizetype(raw.size() - at - 5 - 4));
            ++seen_;
            frames.push_back(f);
            React(frames.back());
        }
    }
    void React(const SeenFrame& f) {
        if (f.header.type == 61444 && acknowledgeAnnouncement)
            service.Send(6, f.header.msgid);
        if (f.header.type != 61443)
            return;
        received += f.body;
        const int index = blocks_++;
        if (onBlock)
            onBlock(index);
        if (!acknowledgeBlocks)
            return;
        const quint32 msgid = f.header.msgid;
        auto ack = [this, msgid] {
            blockAckAtMs.push_back(clock.elapsed());
            service.Send(6, msgid);
        };
        if (index == 0 && firstBlockAckDelayMs > 0)
            QTimer::singleShot(firstBlockAckDelayMs, ack);
        else
            ack();
    }

    LoopbackService service;
    QTimer poll;
    size_t seen_ = 0;
    int blocks_ = 0;
};

} // namespace lk::test
