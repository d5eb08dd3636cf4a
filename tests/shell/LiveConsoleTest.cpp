// The console against the real message relay and a small detector fleet on free ports.
#include "LivePeers.h"
#include "WidgetTestSupport.h"
#include "platform/WindowMessage.h"
#include "shell/MainWindow.h"
#include "shell/PlaceholderPanes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;

namespace {

// Registering the environment with gtest creates the widgets application before any test here
// builds a main window. The pointer is kept only so the registration runs during static
// initialisation.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

class LiveConsoleTest : public ::testing::Test {
protected:
    // The window goes first. The fleet, scripted box and temporary directory members are destroyed
    // only after TearDown, in reverse order of declaration.
    void TearDown() override { mainWindow.reset(); }

    QTemporaryDir dir;
    test::ScopedScriptedBox box;
    test::LivePeers peers;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace

TEST_F(LiveConsoleTest, RegistersDiscoversDetectorsAndRoutesTheirReports) {
    // The temporary directory is the installation directory handed to MainWindow, so the shared
    // class.conf is copied into its etc folder before the window is built.
    QDir(dir.path()).mkpath("etc");
    QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                dir.filePath("etc/class.conf"));
    // StartService gives one port for the console and one for the detectors. A port of zero or
    // less fails the test and prints the relay's output.
    const auto [consolePort, detectorPort] = peers.StartService();
    ASSERT_GT(consolePort, 0) << peers.output.constData();

    ShellSeams seams;
    seams.showTip = [](QWidget*, const QString&) { return false; };
    mainWindow = std::make_unique<MainWindow>(dir.path(), std::move(seams));
    mainWindow->resize(1000, 800);
    mainWindow->SetServicePort(quint16(consolePort));
    // Connecting begins only when the posted deferred-start message is handled, so the test then
    // waits until the link reports connected.
    PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
    ASSERT_TRUE(test::WaitFor([&] { return mainWindow->Link().IsConnected(); }));

    // The fleet gets the detector port, a fixed seed, the default rule template and two detectors
    // given as address, type and platform, the same triples expected in the pane below.
    peers.StartFleet({"--port", QString::number(detectorPort), "--master", "127.0.0.1", "--seed",
                      "3", "--rules",
                      QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template",
                      "--sandbox", dir.filePath("sandbox"), "--alert-rate", "20", "--detector",
                      "10.10.0.11,1,7", "--detector", "10.10.0.31,16,3"});

    // A null result means the detector pane is not the placeholder kind the checks rely on.
    auto* detectors = dynamic_cast<PlaceholderDetectorPane*>(mainWindow->Detectors());
    ASSERT_NE(detectors, nullptr);
    // The relay announces each joining host; the console then asks every detector.
    ASSERT_TRUE(test::WaitFor([&] { return detectors->Detectors().size() >= 2; }, 20000))
        << peers.sim.readAll().constData();
    QStringList seen;
    for (const SavedDetector& d : detectors->Detectors())
        seen << QStringLiteral("%1/%2/%3").arg(d.address).arg(d.objectType).arg(d.platform);
    // Sorting makes the comparison independent of the order in which the detectors answered.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"10.10.0.11/1/7", "10.10.0.31/16/3"}));

    // Alerts of both kinds reach the alert window.
    auto* tree = mainWindow->Alerts()->Widget()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // Column 1 of each alert row is compared with the detector types, so finding both 1 and 16
    // means reports from each detector arrived.
    const auto alertsFrom = [&](const QString& type) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == type)
                return true;
        return false;
    };
    EXPECT_TRUE(test::WaitFor([&] { return alertsFrom("1") && alertsFrom("16"); }, 20000));
    // The link is closed while the window still exists, before TearDown destroys it.
    mainWindow->Link().Disconnect();
}
