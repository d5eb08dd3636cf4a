// The detector commands through the main window, against a loopback stand-in for the service.
#include "DetectorTestSupport.h"
#include "FakeService.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorWiring.h"
#include "detectors/MainWindowConsole.h"
#include "messaging/MessageTypes.h"
#include "shell/MainWindow.h"
#include "shell/WaitingBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);
constexpr quint32 kLoopback = 0x7F000001; // the stand-in sends every report from 127.0.0.1

// Each test gets a new main window on a temporary directory, connected to FakeService, with the
// waits of the detector commands cut short so that timeouts arrive in milliseconds.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // MakeConsoleWindow fills in wiring, so wiring can be used only after this line.
        mainWindow = MakeConsoleWindow(dir.path(), wiring);
        // Rule editing records the URL here and opens nothing; returning true reports the page as
        // opened.
        wiring->Console().openWebPage = [this](const QUrl& url) {
            pages.push_back(url);
            return true;
        };
        DetectorCommands& c = wiring->Commands();
        // With 5 checks of 1 ms each, a command gives up almost at once when no detector answers;
        // tests that need a reply raise waitChecks again themselves.
        c.waitChecks = 5;
        c.waitSleepMs = 1;
        c.reloadPauseMs = 0;
        // The port must be set before the deferred start posted next, because that start connects
        // the link.
        mainWindow->SetServicePort(service.Port());
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        // Setup waits until the link is up and the service holds at least one frame; the
        // registration test searches these early frames for the Register message.
        ASSERT_TRUE(
            WaitFor([&] { return mainWindow->Link().IsConnected() && !service.frames.empty(); }));
        ASSERT_NE(wiring->Pane(), nullptr);
    }
    void TearDown() override {
        // A box left open by a test is closed first, then the link is dropped, and only then is
        // the window destroyed.
        if (QWidget* box = wiring->Commands().OpenBox())
            box->close();
        mainWindow->Link().Disconnect();
        mainWindow.reset();
    }
    // A row for the detector, selected as a click would.
    void Select(quint32 host, int type, int platform) {
        DetectorTable& table = *wiring->Table();
        // The row is created through the same call an info report takes, and is then looked up and
        // selected, so that the action states follow the selection.
        table.ApplyInfoReport({HostToNet(host), type, platform},
                              {HostToNet(host), type, quint32(platform), 0, "1", "d", "t"}, true);
        table.SelectRow(table.FindDetectorRow({HostToNet(host), type, platform}));
    }
    // Frames the console sent after `from`, without reply-less broadcasts of the window.
    std::vector<TOIHeader> SentSince(size_t from) {
        std::vector<TOIHeader> out;
        for (size_t i = from; i < service.frames.size(); ++i) {
            TOIHeader h = service.Decoded(i);
            // GetInfo frames to kBroadcastHost are the window's own broadcasts and get no reply;
            // skipping them keeps the per-action count of frames exact.
            if (h.type == TOIType::GetInfo && h.dip == kBroadcastHost)
                continue;
            // body grows in step with out, so body[i] matches sent[i] only if body was cleared
            // right before the last call; the WaitFor loops also call this method, which is why
            // callers clear body after waiting.
            body.push_back(h.data ? QByteArray(h.data).trimmed() : QByteArray());
            out.push_back(h);
        }
        return out;
    }
    // What the main window does once the operator's right is checked.
    void Run(const char* action) { emit mainWindow->Actions()[action]->approved(); }
    QString TopLogText() const {
        QTreeWidget* log = wiring->Pane()->SystemLog();
        // Column 1 of the newest top-level entry; an empty string when the log has no entries.
        return log->topLevelItemCount() ? log->topLevelItem(0)->text(1) : QString();
    }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    FakeService service;
    std::shared_ptr<DetectorWiring> wiring;
    std::unique_ptr<MainWindow> mainWindow;
    std::vector<QUrl> pages;
    std::vector<QByteArray> body;
};

} // namespace

TEST_F(CommandsTest, EachCommandSendsItsMessage) {
    struct Case {
        const char* action;
        int type;
        int platform;
        quint32 sentType; // 0: nothing is sent
        int dobj;
        const char* body;
        const char* logged; // nullptr: no system log entry
    };
    const Case cases[] = {
        {"ActStartAgent", 1, 7, TOIType::StartProgram, 2, "/usr/local/corvane/bin/kindr", nullptr},
        {"ActStartAgent", 1, 1, TOIType::StartProgram, 2, "SentryService", nullptr},
        {"ActStartAgent", 4, 6, TOIType::StartProgram, 2, "/usr/local/corvane/bin/quern", nullptr},
        {"ActStartAgent", 16, 6, TOIType::StartProgram, 2, "", nullptr},
        {"ActStartAgent", 16, 3, TOIType::StartProgram, 2, "LANKINDR", nullptr},
        {"ActStopAgent", 4, 7, TOIType::StopProgram, 4, "", nullptr},
        {"ActRestartSrv", 1, 7, TOIType::RestartHost, 2, "", "重新启动探测器所在服务器"},
        {"ActStopSrv", 1, 7, TOIType::ShutdownHost, 2, "", "关闭探测器所在服务器"},
        {"ActFlashAgentInfo", 16, 3, TOIType::GetInfo, 16, "", "刷新探测器信息"},
        {"ActAsynAgentLog", 1, 7, TOIType::SyncLogs, 2, "", "同步探测器端日志信息"},
        {"ActRestartAgent", 1, 7, TOIType::StartProgram, 1, "", nullptr},
        {"ActAgcSet", 16, 3, TOIType::GetParameters, 16, "", "参数设置..."},
        {"ActRuleSet", 9, 7, 0, 0, "", "规则编辑..."},
    };
    // The host is raised before each case, so the thirteenth and last case, ActRuleSet, is on
    // 0x0A05000E; this is why the page expected at the end is 10.5.0.14.
    quint32 host = 0x0A050001;
    for (const Case& c : cases) {
        ++host; // a fresh detector per case
        Select(host, c.type, c.platform);
        const size_t before = service.frames.size();
        Run(c.action);
        // A case that sends must produce exactly one frame, addressed to its own host, from the
        // central console object, to the dobj that case lists.
        if (c.sentType) {
            ASSERT_TRUE(WaitFor([&] { return !SentSince(before).empty(); })) << c.action;
            body.clear();
            const std::vector<TOIHeader> sent = SentSince(before);
            ASSERT_EQ(sent.size(), 1u) << c.action;
            EXPECT_EQ(sent[0].type, c.sentType) << c.action;
            EXPECT_EQ(sent[0].dip, host) << c.action;
            EXPECT_EQ(sent[0].dobj, c.dobj) << c.action;
            EXPECT_EQ(sent[0].sobj, ObjType::CentralConsole) << c.action;
            // The start body depends on both type and platform: type 1 gets a path on platform 7
            // but a service name on platform 1, and type 16 sends an empty body on platform 6 but
            // a name on platform 3.
            EXPECT_EQ(body[0], QByteArray(c.body)) << c.action << " " << c.platform;
        }
        // The log is checked whether or not anything was sent, so ActRuleSet is checked for its
        // entry even though it sends nothing.
        if (c.logged) {
            EXPECT_EQ(TopLogText(), QString::fromUtf8(c.logged)) << c.action;
        }
    }
    // The parameter request waits in the box with its own button.
    WaitingBox* waiting = wiring->Commands().OpenBox();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->LineText(waiting->LineCount() - 1), "等待探测器响应...");
    // Rule editing of a scanner opens its web page and sends nothing.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], QUrl(QStringLiteral("https://10.5.0.14")));
}

TEST_F(CommandsTest, DeclinedConfirmationsSendNothingButAreLogged) {
    const std::pair<const char*, const char*> cases[] = {
        {"ActRestartSrv", "重新启动探测器所在服务器"},
        {"ActStopSrv", "关闭探测器所在服务器"},
        {"ActDeleteAgent", "删除未使用探测器"},
    };
    Select(0x0A060001, 1, 7);
    for (const auto& [action, caption] : cases) {
        // One No is queued for each action and is used up by that action's question.
        box->QueueAnswer(MessageBox::Answer::No);
        const size_t before = service.frames.size();
        Run(action);
        // Events are processed so that any frame the action queued would have reached the service
        // before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(SentSince(before).empty()) << action;
        EXPECT_EQ(TopLogText(), QString::fromUtf8(caption)) << action;
        // The log entry is written even when the answer is No.
        EXPECT_EQ(box->Seen().back().caption, "入侵侦测系统");
    }
    // The declined delete leaves the row in place.
    EXPECT_EQ(wiring->Table()->Model().RowCount(), 1);
    // A yes removes the row, still without a message.
    const size_t before = service.frames.size();
    Run("ActDeleteAgent");
    EXPECT_EQ(box->Seen().back().text, "确定删除该探测器?");
    EXPECT_EQ(wiring->Table()->Model().RowCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SentSince(before).empty());
}

// The console counts as linked only after the service answers Success to its registration; before
// that, the running detector's actions are those of the stopped line (start on, stop off), and
// afterwards they swap.
TEST_F(CommandsTest, ManagedDetectorCommandsWaitForTheRegistration) {
    Select(0x0A090001, 1, 7); // running, and this console is its main console
    DetectorTable& table = *wiring->Table();
    const MainActions& actions = mainWindow->Actions();
    table.UpdateActionStates();
    // Connected, but the service has not accepted the registration yet.
    EXPECT_FALSE(actions["ActStopAgent"]->isEnabled());
    EXPECT_TRUE(actions["ActStartAgent"]->isEnabled());

    quint32 registration = 0;
    // The msgid of the first Register frame is needed, because the Success reply must carry that
    // id.
    for (size_t i = 0; i < service.frames.size() && !registration; ++i)
        if (service.Decoded(i).type == TOIType::Register)
            registration = service.Decoded(i).msgid;
    ASSERT_NE(registration, 0u);
    service.Send(TOIType::Success, registration);
    // Linked changes on the event loop, so the test waits for it and then recomputes the action
    // states before reading them.
    ASSERT_TRUE(WaitFor([&] { return wiring->Console().Linked(); }));
    table.UpdateActionStates();
    EXPECT_TRUE(actions["ActStopAgent"]->isEnabled());
    EXPECT_FALSE(actions["ActStartAgent"]->isEnabled());
}

TEST_F(CommandsTest, StartAndStopWaitForTheDetectorsState) {
    // The stand-in plays a detector at 127.0.0.1 that reacts to start and stop, or not.
    bool reacts = true;
    // seen starts past the frames sent during setup, so the timer answers only the frames sent by
    // this test.
    size_t seen = service.frames.size();
    QTimer peer;
    QObject::connect(&peer, &QTimer::timeout, [&] {
        for (; seen < service.frames.size(); ++seen) {
            const TOIHeader h = service.Decoded(seen);
            // A non-reacting detector still advances seen, so the frames it ignored are never
            // answered later.
            if (!reacts)
                continue;
            if (h.type == TOIType::StartProgram)
                service.Send(TOIType::Status, 900, "cpu:5\r\nmem:6\r\nn:0\r\ndisk:70\r\nn:0\r\n",
                             1);
            else if (h.type == TOIType::StopProgram)
                service.Send(TOIType::Disconnected, 901,
                             "ip:2130706433\r\nobj:1\r\nos:7\r\nreason:0\r\n", 2);
        }
    });
    peer.start(2);
    wiring->Commands().waitChecks = 3000;

    struct Case {
        const char* action;
        bool reacts;
        const char* last;   // last line of the box
        const char* button; // its caption
    };
    const Case cases[] = {
        {"ActStopAgent", true, "127.0.0.1的网络探测器停止运行", "完成"},
        {"ActStartAgent", true, "127.0.0.1的网络探测器启动运行", "完成"},
        {"ActStartAgent", true, "127.0.0.1的网络探测器启动运行", "完成"}, // already running
        {"ActStopAgent", false, "停止探测器运行超时，请稍后再试", "退出"},
    };
    Select(kLoopback, 1, 7);
    for (const Case& c : cases) {
        reacts = c.reacts;
        // Reacting cases get 3000 checks to see the reply; the silent case gets 5, so it times out
        // quickly.
        wiring->Commands().waitChecks = c.reacts ? 3000 : 5;
        // The previous box is closed, so OpenBox returns the box of this action.
        if (QWidget* open = wiring->Commands().OpenBox())
            open->close();
        Run(c.action);
        WaitingBox* waiting = wiring->Commands().OpenBox();
        ASSERT_NE(waiting, nullptr) << c.action;
        EXPECT_EQ(waiting->LineText(waiting->LineCount() - 1), QString::fromUtf8(c.last))
            << c.action;
        // In every case, success or timeout, the first line of the box carries the Warning icon.
        EXPECT_EQ(waiting->LineIcon(0), WaitingIcon::Warning);
        EXPECT_EQ(waiting->Button()->text(), QString::fromUtf8(c.button));
        EXPECT_TRUE(waiting->Button()->isEnabled());
        if (c.reacts) {
            // On success the first line of the box also appears as the newest log entry.
            EXPECT_EQ(TopLogText(), waiting->LineText(0)) << c.action;
        }
    }
    // The last box stays open after the loop, and closing it is what clears IsWaitingBoxOpen.
    EXPECT_TRUE(mainWindow->IsWaitingBoxOpen());
    wiring->Commands().OpenBox()->close();
    EXPECT_FALSE(mainWindow->IsWaitingBoxOpen());
}

TEST_F(CommandsTest, ActivationAsksTheMainWindowToStartTheDetector) {
    const size_t before = service.frames.size();
    // Adding a row alone makes the main window send StartProgram, with the same type-4, platform-7
    // body as the ActStartAgent case.
    ASSERT_TRUE(wiring->Table()->AddDetector({HostToNet(0x0A070001), 4, 7}));
    ASSERT_TRUE(WaitFor([&] { return !SentSince(before).empty(); }));
    body.clear();
    const std::vector<TOIHeader> sent = SentSince(before);
    EXPECT_EQ(sent[0].type, TOIType::StartProgram);
    EXPECT_EQ(sent[0].dobj, 2);
    EXPECT_EQ(body[0], "/usr/local/corvane/bin/quern");
}

TEST_F(CommandsTest, ClockIsSynchronisedOncePerDetector) {
    // Clock sync is turned on before the five reports arrive.
    mainWindow->Settings().agentclocksync = true;
    for (quint32 i = 0; i < 5; ++i)
        service.Send(TOIType::Info, 700 + i,
                     "os:7\r\nmaster:0\r\nver:2.0.9\r\ndate:2026-11-20\r\nname:default\r\n", 1);
    ASSERT_TRUE(WaitFor([&] {
        return wiring->Table()->Model().RowCount() == 1 &&
               wiring->Table()->IsMasterConsole({HostToNet(kLoopback), 1, 7});
    }));
    // Each report with this console as main console also asks for the cached logs: wait for
    // the fifth of those, then count the clock messages.
    const auto count = [&](quint32 type) {
        int n = 0;
        for (size_t i = 0; i < service.frames.size(); ++i)
            n += service.Decoded(i).type == type;
        return n;
    };
    // Waiting for the fifth SyncLogs shows that all five reports were handled, so a single
    // SetClock shows the repeated reports did not send it again.
    ASSERT_TRUE(WaitFor([&] { return count(TOIType::SyncLogs) == 5; }));
    EXPECT_EQ(count(TOIType::SetClock), 1);
}

TEST(CommandsWithoutServiceTest, ServerQuestionsNameTheDetector) {
    RecordingConsole console;
    DetectorWindow pane(console);
    ScopedScriptedBox box;
    DetectorCommands commands(console, [&] { return &pane.Table(); });
    struct Case {
        DetectorRequest request;
        quint32 type;
        const char* question;
    };
    const Case cases[] = {
        {DetectorRequest::RebootHost, TOIType::RestartHost,
         "重新启动10.8.0.2的防火墙适配器所在的服务器，确认执行该操作?"},
        {DetectorRequest::ShutdownHost, TOIType::ShutdownHost,
         "关闭10.8.0.2的防火墙适配器所在的服务器，确认执行该操作?"},
    };
    console.current = {HostToNet(0x0A080002), 4, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Yes is queued, so each request is sent exactly once, to the IdsChannel object rather
        // than to an object of the row's type.
        box->QueueAnswer(MessageBox::Answer::Yes);
        console.sent.clear();
        commands.ConfirmAndSend(c.request, QStringLiteral("服务器"));
        ASSERT_FALSE(box->Seen().empty());
        EXPECT_EQ(box->Seen().back().text, QString::fromUtf8(c.question));
        ASSERT_EQ(console.sent.size(), 1u);
        EXPECT_EQ(console.sent[0].type, c.type);
        EXPECT_EQ(console.sent[0].dip, 0x0A080002u);
        EXPECT_EQ(console.sent[0].dobj, ObjType::IdsChannel);
    }
}

TEST(CommandsWithoutServiceTest, RuleEditingAndRollBackFollowTheObjectType) {
    RecordingConsole console;
    DetectorWindow pane(console);
    ScopedScriptedBox box;
    DetectorCommands commands(console, [&] { return &pane.Table(); });
    const quint32 address = HostToNet(0x0A080001);

    struct Case {
        int type;
        int posted;      // window message, 0 for none
        const char* url; // "" for none
    };
    // Type 1 posts the rule-upgrade message; types 4 and 9 open a page on the detector's address,
    // with a path for type 4 only; type 16 does neither.
    const Case cases[] = {
        {1, WM_AGENT_RULEUPGRADE, ""},
        {4, 0, "https://10.8.0.1/jump.html"},
        {9, 0, "https://10.8.0.1"},
        {16, 0, ""},
    };
    for (const Case& c : cases) {
        console.posted.clear();
        console.pages.clear();
        console.current = {address, c.type, 7};
        commands.EditRules();
        if (c.posted) {
            ASSERT_EQ(console.posted.size(), 1u);
            EXPECT_EQ(console.posted[0].number, c.posted);
            EXPECT_EQ(console.posted[0].second, 1); // asked by the operator
        } else {
            EXPECT_TRUE(console.posted.empty()) << c.type;
        }
        EXPECT_EQ(console.pages.empty(), !*c.url) << c.type;
        if (*c.url) {
            EXPECT_EQ(console.pages[0], QUrl(QString::fromLatin1(c.url)));
        }
        // Every type writes the same level-2 log entry.
        EXPECT_EQ(console.log.back(), std::make_pair(2, QStringLiteral("规则编辑...")));
        EXPECT_TRUE(console.sent.empty());
    }

    // Roll-back: the restore goes to the main window; the log of the last upgrade goes away.
    QDir(console.dir.path()).mkpath("template");
    const QString log = console.dir.filePath("template/rollback.log");
    QFile(log).open(QIODevice::WriteOnly);
    console.actions["ActComback"]->setEnabled(true);
    // The first RollBack is declined, so the log file and the posted list stay unchanged; the
    // second, with no answer queued, deletes the log, posts WM_AGENT_ROLLBACK and disables
    // ActComback.
    box->QueueAnswer(MessageBox::Answer::No);
    console.posted.clear();
    commands.RollBack();
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_TRUE(console.posted.empty());
    commands.RollBack();
    EXPECT_FALSE(QFile::exists(log));
    ASSERT_EQ(console.posted.size(), 1u);
    EXPECT_EQ(console.posted[0].number, WM_AGENT_ROLLBACK);
    EXPECT_FALSE(console.actions["ActComback"]->isEnabled());
}

// The parameter text the waiting box waited for closes the box; the dialog opens only for the
// selected detector's type, only for the two types that have one, and only while none is open.
TEST(CommandsWithoutServiceTest, ParameterTextOpensTheSelectedDetectorsDialog) {
    RecordingConsole console;
    ScopedScriptedBox box;
    // The table getter returns null, so the parameter path runs without any table.
    DetectorCommands commands(console, [] { return nullptr; });
    struct Case {
        int selected;
        int received;
        bool opens;
    };
    // The dialog opens only when the received type equals the selected type and that type is 1 or
    // 16.
    const Case cases[] = {{1, 1, true}, {16, 16, true}, {1, 16, false}, {4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << " receives " << c.received);
        console.current = {HostToNet(0x0A080001), c.selected, 7};
        const QPointer<WaitingBox> waiting = commands.ShowWaitingBox();
        int opened = 0;
        // Notes the dialog the text opens; a second text meanwhile opens nothing beside it.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            opened += commands.IsParameterDialogOpen();
            // A second box and text arrive while the dialog is up; if they put a different modal
            // on top, opened reaches 2 and the case fails.
            commands.ShowWaitingBox();
            commands.OnParametersReceived(c.received, "<CLASS>\n</CLASS>");
            opened += QApplication::activeModalWidget() != modal;
            modal->close();
        });
        // This call blocks for as long as the dialog is modal.
        commands.OnParametersReceived(c.received, "<CLASS>\n</CLASS>");
        // The waiting box is closed whether or not the dialog opens.
        EXPECT_EQ(commands.OpenBox(), nullptr) << "the waiting box stayed";
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        EXPECT_FALSE(commands.IsParameterDialogOpen());
        // When no dialog opened, the timer is still pending; it fires here while the locals it
        // captures still exist, and returns without touching them.
        QApplication::processEvents();
    }
}
