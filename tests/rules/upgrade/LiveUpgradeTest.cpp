// Rule upgrades and the roll-back of a simulated detector through the real message relay.
#include "LivePeers.h"
#include "UpgradeTestSupport.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorTableModel.h"
#include "rules/files/DetectorRuleFile.h"
#include "rules/files/RuleMapFile.h"
#include "rules/upgrade/UpgradeFiles.h"
#include "shell/MainActions.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

TEST(LiveUpgradeTest, AutomaticAndOperatorUpgradeChangeTheRulesAndRollBackRestoresThem) {
    QTemporaryDir dir;
    ScopedScriptedBox box;
    LivePeers peers;
    QDir(dir.path()).mkpath("etc");
    QDir(dir.path()).mkpath("template");
    QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                dir.filePath("etc/class.conf"));
    const QString library =
        QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template";
    ASSERT_TRUE(QFile::copy(library, UpgradeFiles::SystemTemplate(dir.path())));
    RuleHeaderTexts header;
    RuleMap rules;
    ASSERT_TRUE(LoadRuleMap(library, header, rules));

    const auto [consolePort, detectorPort] = peers.StartService();
    ASSERT_GT(consolePort, 0) << peers.output.constData();
    UpgradeConsole console(dir.path());
    ASSERT_TRUE(console.Connect(quint16(consolePort)));
    peers.StartFleet({"--port", QString::number(detectorPort), "--seed", "3", "--rules", library,
                      "--sandbox", dir.filePath("sandbox"), "--alert-rate", "0",
                      "--status-interval", "200", "--rule-version", "1.0.0", "--detector",
                      "10.10.0.11,1,7"});
    const DetectorKey key{HostToNet(0x0A0A000B), 1, 7};
    DetectorTable* table = console.wiring->Table();
    ASSERT_NE(table, nullptr);
    const auto version = [&] {
        const int row = table->FindDetectorRow(key);
        return row < 0 ? QByteArray() : table->Model().Row(row).ruleVersion;
    };
    ASSERT_TRUE(
        WaitFor([&] { return table->IsDetectorRunning(key) && version() == "1.0.0"; }, 20000))
        << peers.sim.readAll().constData();

    // The 30-second check finds the detector behind the system template and upgrades it.
    table->CheckDiskAndUpgrade();
    ASSERT_TRUE(WaitFor([&] { return version() == header.rulever; }, 20000))
        << peers.sim.readAll().constData();
    EXPECT_TRUE(WaitFor([&] { return !console.wiring->Console().upgradeRunning; }));
    EXPECT_FALSE(QFile::exists(UpgradeFiles::AutomaticFile(dir.path())));

    // The detector's answers to the upgrade's information requests settle first (each makes
    // the console send a request of its own, which would take the pending request over).
    QTest::qWait(300);
    // The operator pushes a template of another version through the rule command.
    console.Upgrade().chooseTemplate = [&](QWidget*, const QString& appPath, const QString&) {
        WriteDetectorRuleFile(UpgradeFiles::OperatorFile(appPath), "9.9.9", header.modelname,
                              rules);
        return true;
    };
    table->SelectRow(table->FindDetectorRow(key));
    console.wiring->Commands().EditRules();
    ASSERT_TRUE(WaitFor([&] { return version() == "9.9.9"; }, 20000))
        << peers.sim.readAll().constData();
    QAction* rollBack = console.mainWindow->Actions()["ActComback"];
    EXPECT_TRUE(QFile::exists(UpgradeFiles::RollbackMarker(dir.path())));
    EXPECT_TRUE(rollBack->isEnabled());

    // The roll-back restores the rules saved by the operator upgrade's backup.
    console.wiring->Commands().RollBack();
    ASSERT_TRUE(WaitFor([&] { return version() == header.rulever; }, 20000))
        << peers.sim.readAll().constData();
    EXPECT_FALSE(QFile::exists(UpgradeFiles::RollbackMarker(dir.path())));
    EXPECT_FALSE(rollBack->isEnabled());
    const QByteArray log = peers.sim.readAll();
    EXPECT_FALSE(log.contains("文件校验错误")) << log.constData();
}

} // namespace
