// Stopping and starting a simulated detector through the real message relay.
#include "DetectorTestSupport.h"
#include "LivePeers.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorWiring.h"
#include "shell/MainWindow.h"
#include "shell/WaitingBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

// Registers the widgets application environment with the test framework during static
// initialisation, before any test runs; the pointer is held only so that the call happens.
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

class LiveDetectorsTest : public ::testing::Test {
protected:
    // Closes any waiting box left open by a failed assertion in the step loop, then destroys the
    // window explicitly so that it goes while the simulator and service in peers are still
    // running.
    void TearDown() override {
        if (wiring)
            if (QWidget* open = wiring->Commands().OpenBox())
                open->close();
        mainWindow.reset();
    }
    std::pair<int, int> StartService() { return peers.StartService(); }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    LivePeers peers;
    // These references let the test read the simulator's output and the service output directly
    // when an assertion fails.
    QProcess& sim = peers.sim;
    QByteArray& output = peers.output;
    std::shared_ptr<DetectorWiring> wiring;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace

TEST_F(LiveDetectorsTest, StopAndStartShowTheWaitAndTheStateChange) {
    QDir(dir.path()).mkpath("etc");
    QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                dir.filePath("etc/class.conf"));
    // A console port that is not positive means the service did not start, and its collected
    // output is printed with the failure.
    const auto [consolePort, detectorPort] = StartService();
    ASSERT_GT(consolePort, 0) << output.constData();

    mainWindow = MakeConsoleWindow(dir.path(), wiring);
    mainWindow->SetServicePort(quint16(consolePort));
    // Posting the deferred start makes the window connect; the wait below needs the link up before
    // the fleet starts, so the detector's first reports reach this console.
    PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
    ASSERT_TRUE(WaitFor([&] { return mainWindow->Link().IsConnected(); }));

    peers.StartFleet({"--port", QString::number(detectorPort), "--seed", "5", "--rules",
                      QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template",
                      "--sandbox", dir.filePath("sandbox"), "--alert-rate", "0",
                      "--status-interval", "200", "--detector", "10.10.0.11,1,7"});

    // The address, 1 and 7 match the single --detector entry passed to the fleet above.
    const DetectorKey key{HostToNet(0x0A0A000B), 1, 7};
    DetectorTable* table = wiring->Table();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(WaitFor([&] { return table->IsDetectorRunning(key); }, 20000))
        << sim.readAll().constData();
    // Selecting the row waits until the first row carries a template stamp, so the commands act on
    // a row whose information has arrived.
    ASSERT_TRUE(WaitFor([&] {
        return table->Model().RowCount() > 0 && table->Model().Row(0).templateStamp.has_value();
    }));
    table->SelectRow(table->FindDetectorRow(key));

    struct Step {
        const char* action;
        bool running;
        const char* done;
    };
    const Step steps[] = {
        {"ActStopAgent", false, "10.10.0.11的网络探测器停止运行"},
        {"ActStartAgent", true, "10.10.0.11的网络探测器启动运行"},
    };
    // Stop runs before start so that each step finds the detector in the opposite state. The box's
    // last line is read right after the signal returns, so the step's final message must already
    // be there.
    for (const Step& s : steps) {
        emit mainWindow->Actions()[s.action]->approved();
        WaitingBox* waiting = wiring->Commands().OpenBox();
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(waiting->LineText(waiting->LineCount() - 1), QString::fromUtf8(s.done))
            << sim.readAll().constData();
        EXPECT_EQ(table->IsDetectorRunning(key), s.running) << s.action;
        waiting->close();
    }
    mainWindow->Link().Disconnect();
}
