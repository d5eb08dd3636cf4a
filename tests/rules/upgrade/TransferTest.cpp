// The file transfer and the upgrade's requests, against a detector played by the test.
#include "UpgradeTestSupport.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorWindow.h"
#include "messaging/ConsoleErrors.h"
#include "messaging/MessageTypes.h"
#include "platform/EventLoopWait.h"
#include "public/MD5.h"
#include "rules/upgrade/FileAnnouncement.h"
#include "rules/upgrade/UpgradeFiles.h"
#include "shell/WaitingBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// Keys pass it through HostToNet, while frame headers compare their dip to it directly.
constexpr quint32 kTarget = 0x0A0A000B; // 10.10.0.11
constexpr quint32 kCommandType = TOIType::RunCommand;

// The i/251 term keeps the bytes from repeating every 256. A duplicated or reordered block
// therefore changes the received bytes.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class TransferTest : public ::testing::Test {
protected:
    // class.conf must exist before the console is built. The short wait lets start-up frames and
    // boxes arrive so they can be cleared, leaving counts that cover only the test.
    void SetUp() override {
        QDir(dir.path()).mkpath("template");
        QDir(dir.path()).mkpath("etc");
        QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                    dir.filePath("etc/class.conf"));
        console = std::make_unique<UpgradeConsole>(dir.path());
        ASSERT_TRUE(console->Connect(peer.Port()));
        // What the start-up sent and showed is not the upgrade's.
        QTest::qWait(50);
        peer.frames.clear();
        box->Clear();
    }
    void TearDown() override { console.reset(); }
    // Always the same file, template/rule.temp, overwritten each time. Its name becomes the
    // announcement's filename.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = dir.filePath("template/rule.temp");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The default library of the source tree as the installation's system template.
    void InstallSystemTemplate() {
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(UpgradeFiles::SystemTemplate(dir.path()));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template",
                        UpgradeFiles::SystemTemplate(dir.path())));
    }
    // The operator's template choice: rule.temp from the system template.
    void ChooseSystemTemplate() {
        InstallSystemTemplate();
        // Records the detector address the upgrade asked about, then generates the operator file
        // from the system template.
        console->Upgrade().chooseTemplate = [this](QWidget*, const QString& appPath,
                                                   const QString& address) {
            chosenFor = address;
            return UpgradeFiles::GenerateFromSystemTemplate(appPath,
                                                            UpgradeFiles::OperatorFile(appPath));
        };
    }
    // Counts matching cells in every column of every row of the console's system log.
    int SystemLogCount(const QString& text) const {
        const QTreeWidget* log = console->wiring->Pane()->SystemLog();
        int n = 0;
        for (int i = 0; i < log->topLevelItemCount(); ++i)
            for (int c = 0; c < log->columnCount(); ++c)
                n += log->topLevelItem(i)->text(c) == text;
        return n;
    }
    // Bodies of the RunCommand frames, in the order the peer received them.
    std::vector<QString> Commands() const {
        std::vector<QString> out;
        for (const SeenFrame* f : peer.OfType(kCommandType))
            out.push_back(QString::fromUtf8(f->body));
        return out;
    }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    ScriptedDetector peer;
    std::unique_ptr<UpgradeConsole> console;
    QString chosenFor;
};

TEST_F(TransferTest, BlocksGoOneAtATimeEachAfterTheAcknowledgementOfThePrevious) {
    struct Case {
        int size;
        int blocks;
    };
    // 3072 bytes make exactly one block, and one byte more makes two. 3*3072+5 makes four, the
    // last holding 5 bytes.
    for (const Case c : {Case{3072, 1}, Case{3073, 2}, Case{3 * 3072 + 5, 4}}) {
        SCOPED_TRACE(c.size);
        peer.frames.clear();
        peer.received.clear();
        peer.blockAckAtMs.clear();
        // The first acknowledgement is delayed by 150 ms, so an early second block would show up
        // as an earlier atMs.
        peer.firstBlockAckDelayMs = 150;
        std::vector<int> blocksSeenAtFirstAck;
        const QByteArray bytes = Pattern(c.size);
        const QString path = WriteFile(bytes);
        const TransferOutcome out = console->Upgrade().Transfer().TransferFile(
            kTarget, path, QStringLiteral("/usr/local/corvane/rule"));
        EXPECT_TRUE(out.completed);
        EXPECT_EQ(out.result, 0);
        // The eight GetInfo requests that follow the transfer mark its end, so all frames are in.
        ASSERT_TRUE(WaitFor([&] { return peer.Count(TOIType::GetInfo) == 8; }));

        const auto blocks = peer.OfType(TOIType::FileBlock);
        ASSERT_EQ(int(blocks.size()), c.blocks);
        EXPECT_EQ(peer.received, bytes);
        for (const SeenFrame* b : blocks)
            EXPECT_LE(b->body.size(), 3072);
        // Nothing followed the first block until the detector had acknowledged it.
        if (c.blocks > 1) {
            EXPECT_GE(blocks[1]->atMs, peer.blockAckAtMs.at(0));
        }
        const auto announcements = peer.OfType(TOIType::FileAnnounce);
        ASSERT_EQ(announcements.size(), 1u);
        EXPECT_EQ(announcements[0]->body,
                  "filemode:448\r\nfilesize:" + QByteArray::number(c.size) +
                      "\r\ndirname:/usr/local/corvane/rule\r\nfilename:rule.temp\r\nmd5sum:" +
                      Md5Hex(bytes));
        // A reset before the announcement and one after the last block.
        EXPECT_EQ(peer.Count(TOIType::FileReset), 2);
        EXPECT_EQ(peer.frames.front().header.type, TOIType::FileReset);
        for (const SeenFrame& f : peer.frames) {
            EXPECT_EQ(f.header.dip, kTarget);
            // GetInfo frames go to object 1 and every transfer frame to object 2.
            EXPECT_EQ(f.header.dobj, f.header.type == TOIType::GetInfo ? 1 : 2);
        }
    }
}

// Without an acknowledgement, the announcement goes out 12 times, once plus eleven repeats, with
// 13 resets and no block. The transfer reports result 1 and asks for no information afterwards.
TEST_F(TransferTest, AnUnacknowledgedAnnouncementIsRepeatedElevenTimesThenGivenUp) {
    peer.acknowledgeAnnouncement = false;
    console->Upgrade().Transfer().roundMs = 40;
    const QString path = WriteFile(Pattern(100));
    QElapsedTimer clock;
    clock.start();
    const TransferOutcome out = console->Upgrade().Transfer().TransferFile(
        kTarget, path, QStringLiteral("/usr/local/corvane/rule"));
    EXPECT_GE(clock.elapsed(), 11 * 40);
    EXPECT_EQ(out.result, 1);
    EXPECT_FALSE(out.completed);
    EXPECT_EQ(out.text, QStringLiteral("文件初使化失败"));
    ASSERT_TRUE(WaitFor([&] { return peer.Count(TOIType::FileReset) == 13; }));
    EXPECT_EQ(peer.Count(TOIType::FileAnnounce), 12);
    EXPECT_EQ(peer.Count(TOIType::FileBlock), 0);
    EXPECT_EQ(peer.frames.back().header.type, TOIType::FileReset);
    EXPECT_EQ(peer.Count(TOIType::GetInfo), 0);
}

// Processor time below half the wall time shows the wait blocks rather than spins.
TEST_F(TransferTest, WaitingForTheWorkerLeavesTheProcessorAlone) {
    // Eleven rounds of 200 ms without an acknowledgement: a wait of over two seconds.
    peer.acknowledgeAnnouncement = false;
    console->Upgrade().Transfer().roundMs = 200;
    const QString path = WriteFile(Pattern(100));
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuBefore = ProcessCpuMs();
    const TransferOutcome out = console->Upgrade().Transfer().TransferFile(
        kTarget, path, QStringLiteral("/usr/local/corvane/rule"));
    const qint64 cpu = ProcessCpuMs() - cpuBefore;
    const qint64 elapsed = wall.elapsed();
    EXPECT_EQ(out.text, QStringLiteral("文件初使化失败"));
    EXPECT_GE(elapsed, 11 * 200);
    EXPECT_LT(cpu, elapsed / 2) << cpu << " ms of processor time in " << elapsed << " ms";
}

// With blocks unacknowledged and a 300 ms limit, TransferFile throws ConnectionError with the
// time-out text instead of returning an outcome. Exactly one block was sent.
TEST_F(TransferTest, TheTimeLimitStopsAWorkerWaitingForABlockAcknowledgement) {
    peer.acknowledgeBlocks = false;
    console->Upgrade().Transfer().limitMs = 300;
    const QString path = WriteFile(Pattern(3 * 3072));
    try {
        console->Upgrade().Transfer().TransferFile(kTarget, path,
                                                   QStringLiteral("/usr/local/corvane/rule"));
        ADD_FAILURE() << "no time-out";
    } catch (const ConnectionError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("传输超时"));
    }
    // The worker has ended: its closing reset is out and no further block followed.
    ASSERT_TRUE(WaitFor([&] { return peer.Count(TOIType::FileReset) == 2; }));
    EXPECT_EQ(peer.Count(TOIType::FileBlock), 1);
    EXPECT_FALSE(console->Upgrade().Transfer().Running());
}

// What each kind of upgrade sends, in order, for a detector that acknowledges everything.
TEST_F(TransferTest, OperatorAndAutomaticUpgradesSendTheirOwnInstallSteps) {
    // Platforms 7 and 3 get a backup and an install copy command, in Unix and Windows form.
    // Platform 6 uploads nothing. An automatic upgrade sends no command but sends one LoadRules
    // notice.
    ChooseSystemTemplate();
    struct Case {
        const char* name;
        bool byOperator;
        int platform;
        std::vector<QString> commands;
        int loadNotices;
        bool uploads;
    };
    const Case cases[] = {
        {"operator bsd",
         true,
         7,
         {"/bin/cp /usr/local/corvane/rule/rule.xml /usr/local/corvane/rule/rule.bak",
          "/bin/cp /usr/local/corvane/rule/rule.temp /usr/local/corvane/rule/rule.xml"},
         0,
         true},
        {"operator windows",
         true,
         3,
         {"cmd /C copy .\\rule\\rule.xml .\\rule\\rule.bak",
          "cmd /C copy .\\rule\\rule.temp .\\rule\\rule.xml"},
         0,
         true},
        {"automatic bsd", false, 7, {}, 1, true},
        {"operator linux", true, 6, {}, 0, false},
        {"automatic linux", false, 6, {}, 0, false},
    };
    const QString marker = UpgradeFiles::RollbackMarker(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.frames.clear();
        peer.received.clear();
        QFile::remove(marker);
        const DetectorKey key{HostToNet(kTarget), 1, c.platform};
        const QString entry = QStringLiteral("对10.10.0.11进行了规则库升级");
        const int entries = SystemLogCount(entry);
        // Both paths must leave upgradeRunning false.
        console->wiring->Console().upgradeRunning = !c.byOperator; // as the timer leaves it
        // The last argument is 1 for an operator upgrade and 0 for an automatic one.
        SendWindowMessage(console->mainWindow.get(), WM_AGENT_RULEUPGRADE, ToMessageKey(key), 0,
                          c.byOperator ? 1 : 0);
        // Eight requests follow the transfer and three more follow the install steps.
        if (c.uploads)
            ASSERT_TRUE(WaitFor([&] { return peer.Count(TOIType::GetInfo) == 8 + 3; }));
        else
            QTest::qWait(100);
        EXPECT_FALSE(console->wiring->Console().upgradeRunning);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(peer.Count(TOIType::LoadRules), c.loadNotices);
        EXPECT_EQ(peer.Count(TOIType::StartProgram), c.uploads ? 1 : 0);
        EXPECT_EQ(QFile::exists(marker), c.uploads);
        EXPECT_EQ(SystemLogCount(entry), entries + (c.uploads ? 1 : 0));
        // The local file is gone whatever happened.
        EXPECT_FALSE(QFile::exists(UpgradeFiles::OperatorFile(dir.path())));
        EXPECT_FALSE(QFile::exists(UpgradeFiles::AutomaticFile(dir.path())));
        if (!c.uploads) {
            // Nothing at all was sent. A box the operator path opened is closed so it does not
            // carry into the next case.
            EXPECT_TRUE(peer.frames.empty());
            if (WaitingBox* open = console->wiring->Commands().OpenBox())
                open->close();
            continue;
        }
        // The received file is the generated detector rule file, whole.
        const auto announcement = peer.OfType(TOIType::FileAnnounce).at(0)->body;
        // The announced size and checksum match what the peer assembled.
        EXPECT_TRUE(announcement.contains("filesize:" + QByteArray::number(peer.received.size())));
        EXPECT_TRUE(announcement.endsWith("md5sum:" + Md5Hex(peer.received)));
        EXPECT_TRUE(peer.received.contains("<rule"));
        // Install or load notice come after the last block, the reload after them.
        const auto last = peer.OfType(TOIType::FileBlock).back();
        const auto reload = peer.OfType(TOIType::StartProgram).at(0);
        EXPECT_EQ(reload->header.dobj, 1);
        EXPECT_GT(reload, last); // later in the order received
        // The operator path leaves the waiting box open with four progress lines and a finish
        // button. The automatic path opens no box and sends its load notice to object 1.
        WaitingBox* open = console->wiring->Commands().OpenBox();
        if (c.byOperator) {
            EXPECT_EQ(chosenFor, QStringLiteral("10.10.0.11"));
            ASSERT_NE(open, nullptr);
            std::vector<QString> lines;
            for (int i = 0; i < open->LineCount(); ++i)
                lines.push_back(open->LineText(i));
            EXPECT_EQ(lines, (std::vector<QString>{"检查新规则......", "备份旧规则......",
                                                   "加载新规则到探测器......", "规则升级完毕"}));
            EXPECT_EQ(open->Button()->text(), QStringLiteral("完成"));
            open->close();
        } else {
            EXPECT_EQ(open, nullptr);
            EXPECT_EQ(peer.OfType(TOIType::LoadRules).at(0)->header.dobj, 1);
        }
    }
}

// The refusal comes from a single exclamation box. upgradeRunning stays true and no template is
// chosen.
TEST_F(TransferTest, AnOperatorRequestDuringARunningUpgradeIsRefused) {
    ChooseSystemTemplate();
    console->wiring->Console().upgradeRunning = true;
    const DetectorKey key{HostToNet(kTarget), 1, 7};
    SendWindowMessage(console->mainWindow.get(), WM_AGENT_RULEUPGRADE, ToMessageKey(key), 0, 1);
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text,
              QStringLiteral("规则在线升级正在后台进行，请等待其运行完毕再进行本操作"));
    EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("入侵侦测系统"));
    EXPECT_EQ(box->Seen()[0].icon, MessageBox::Icon::Exclamation);
    EXPECT_TRUE(console->wiring->Console().upgradeRunning);
    EXPECT_TRUE(chosenFor.isEmpty());
}

TEST_F(TransferTest, AnAutomaticUpgradeWaitsUntilNoCommandWaits) {
    InstallSystemTemplate();
    const DetectorKey key{HostToNet(kTarget), 1, 7};
    // The detector window's timer asks while a command waits in the event loop...
    console->wiring->Console().upgradeRunning = true; // as the timer leaves it
    // The message is posted so that it arrives during EventLoopWait::Pause, while a command waits.
    // It clears upgradeRunning and sends nothing.
    QTimer::singleShot(0, console->mainWindow.get(), [&] {
        SendWindowMessage(console->mainWindow.get(), WM_AGENT_RULEUPGRADE, ToMessageKey(key), 0, 0);
    });
    EventLoopWait::Pause(200);
    EXPECT_FALSE(console->wiring->Console().upgradeRunning); // its next tick asks again
    EXPECT_TRUE(peer.frames.empty());
    // ...and again once nothing waits: now the upgrade runs.
    console->wiring->Console().upgradeRunning = true;
    // Sent directly, with no wait in progress, the upgrade now runs to its load notice.
    SendWindowMessage(console->mainWindow.get(), WM_AGENT_RULEUPGRADE, ToMessageKey(key), 0, 0);
    EXPECT_FALSE(console->wiring->Console().upgradeRunning);
    ASSERT_TRUE(WaitFor([&] { return peer.Count(TOIType::LoadRules) == 1; }));
    EXPECT_EQ(peer.Count(TOIType::FileAnnounce), 1);
}

TEST_F(TransferTest, LeavingTheTemplateDialogSendsNothingAndEndsTheUpgrade) {
    const DetectorKey key{HostToNet(kTarget), 1, 7};
    // The real dialog, left with its exit button.
    QTimer::singleShot(300, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    SendWindowMessage(console->mainWindow.get(), WM_AGENT_RULEUPGRADE, ToMessageKey(key), 0, 1);
    QTest::qWait(100);
    EXPECT_FALSE(console->wiring->Console().upgradeRunning);
    EXPECT_TRUE(peer.frames.empty());
    EXPECT_EQ(console->wiring->Commands().OpenBox(), nullptr);
}

// A transfer that does not complete installs nothing and reports the failure.
TEST_F(TransferTest, AnIncompleteTransferIsReportedAndNotInstalled) {
    ChooseSystemTemplate();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString error;
    };
    // box closed: clicking the waiting box's button on the first block ends the transfer and
    // closes the box. The other two cases leave the box open with the error as its last line.
    const Case cases[] = {
        {"box closed mid-transfer",
         [&] {
             peer.firstBlockAckDelayMs = 100;
             peer.onBlock = [&](int index) {
                 if (index == 0)
                     console->wiring->Commands().OpenBox()->Button()->click();
             };
         },
         QStringLiteral("规则上载错误:打开文件错误")},
        {"time-out",
         [&] {
             peer.acknowledgeBlocks = false;
             console->Upgrade().Transfer().limitMs = 300;
         },
         QStringLiteral("规则上载错误:传输超时")},
        {"announcement never acknowledged",
         [&] {
             peer.acknowledgeAnnouncement = false;
             console->Upgrade().Transfer().roundMs = 20;
         },
         QStringLiteral("规则上载错误:文件初使化失败")},
    };
    const DetectorKey key{HostToNet(kTarget), 1, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.frames.clear();
        peer.onBlock = nullptr;
        peer.acknowledgeAnnouncement = peer.acknowledgeBlocks = true;
        // Restored on every pass because the time-out case lowers it.
        console->Upgrade().Transfer().limitMs = FileTransfer::kLimitMs;
        c.arrange();
        console->Upgrade().chooseTemplate = [&](QWidget*, const QString& appPath, const QString&) {
            return UpgradeFiles::GenerateFromSystemTemplate(appPath,
                                                            UpgradeFiles::OperatorFile(appPath));
        };
        SendWindowMessage(console->mainWindow.get(), WM_AGENT_RULEUPGRADE, ToMessageKey(key), 0, 1);
        WaitingBox* lines = console->wiring->Commands().OpenBox();
        EXPECT_FALSE(console->wiring->Console().upgradeRunning);
        // Two resets end the transfer. The extra 50 ms gives any install or reload frame time to
        // arrive.
        ASSERT_TRUE(WaitFor([&] { return peer.Count(TOIType::FileReset) >= 2; }));
        QTest::qWait(50);
        // Only the backup command went out; no install, load notice, reload or marker.
        EXPECT_EQ(Commands().size(), 1u);
        EXPECT_EQ(peer.Count(TOIType::LoadRules), 0);
        EXPECT_EQ(peer.Count(TOIType::StartProgram), 0);
        EXPECT_FALSE(QFile::exists(UpgradeFiles::RollbackMarker(dir.path())));
        EXPECT_EQ(SystemLogCount(QStringLiteral("对10.10.0.11进行了规则库升级")), 0);
        if (lines) { // the box stayed open: the failure is its last line
            EXPECT_EQ(lines->LineText(lines->LineCount() - 1), c.error);
            lines->close();
        } else {
            // Only the box-closed case leaves no box, and it stops after one block.
            EXPECT_STREQ(c.name, "box closed mid-transfer");
            EXPECT_EQ(peer.Count(TOIType::FileBlock), 1);
        }
    }
}

// Each roll-back sends a command to object 2 and then an empty StartProgram to object 1. Platform
// 6 still sends the command frame, with an empty body, whereas its upgrade sends nothing.
TEST_F(TransferTest, RollBackSendsTheRestoreCommandAndReload) {
    struct Case {
        int platform;
        QString command;
    };
    const Case cases[] = {
        {7, "/bin/cp /usr/local/corvane/rule/rule.bak /usr/local/corvane/rule/rule.xml"},
        {3, "cmd /C copy .\\rule\\rule.bak .\\rule\\rule.xml"},
        {6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        peer.frames.clear();
        const DetectorKey key{HostToNet(kTarget), 1, c.platform};
        SendWindowMessage(console->mainWindow.get(), WM_AGENT_ROLLBACK, ToMessageKey(key));
        ASSERT_TRUE(WaitFor([&] { return peer.frames.size() == 2; }));
        EXPECT_EQ(peer.frames[0].header.type, kCommandType);
        EXPECT_EQ(peer.frames[0].header.dobj, 2);
        EXPECT_EQ(QString::fromUtf8(peer.frames[0].body), c.command);
        EXPECT_EQ(peer.frames[1].header.type, TOIType::StartProgram);
        EXPECT_EQ(peer.frames[1].header.dobj, 1);
        EXPECT_TRUE(peer.frames[1].body.isEmpty());
    }
}

} // namespace
