// The network detector's parameter dialog: its fields and checks, how the commands host it,
// and the restarts a change needs, against a stand-in service and against the simulator.
#include "DetectorTestSupport.h"
#include "FakeService.h"
#include "LivePeers.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorParametersDialog.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorWiring.h"
#include "messaging/MessageTypes.h"
#include "shell/MainWindow.h"
#include "shell/WaitingBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace lk;
using namespace lk::test;

namespace {

// Registers the widgets application environment once for this test binary.
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// A loaded parameter text with five entries: filter time 300 and first remote port 50002. Tests
// that save compare the sent body with this text after replacing "300" by "60", so a save must
// reproduce every other byte unchanged.
const QByteArray kText = "<CLASS>\n"
                         "<masterip name=\"YWJj\" value=\"10.0.0.1\" type=\"0\" use=\"true\" />\n"
                         "<filtertime name=\"YWJj\" value=\"300\" type=\"1\" min=\"0\" "
                         "max=\"65535\" use=\"true\" />\n"
                         "<remotetoidip1 name=\"YWJj\" value=\"10.0.0.2\" type=\"0\" "
                         "use=\"true\" />\n"
                         "<remotetoidport1 name=\"YWJj\" value=\"50002\" type=\"1\" "
                         "use=\"true\" />\n"
                         "<bindip name=\"YWJj\" value=\"10.0.0.5\" type=\"0\" use=\"true\" />\n"
                         "</CLASS>";

// Collects every line of a waiting box in order. A null box gives an empty list, which the stuck
// path in Change relies on.
QStringList Lines(const WaitingBox* box) {
    QStringList out;
    for (int i = 0; box && i < box->LineCount(); ++i)
        out << box->LineText(i);
    return out;
}

// The text of each message the scripted box has shown, in the order shown.
QStringList Texts(const ScriptedMessageBox& b) {
    QStringList out;
    for (const auto& s : b.Seen())
        out << s.text;
    return out;
}

// Finds a child widget by object name. It returns null when the name or type does not match, and
// the tests then dereference it without a check.
template <typename T> T* Child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// The dialog on its own, over a recording console.
class AgentConfigTest : public ::testing::Test {
protected:
    AgentConfigTest() { console.current = {HostToNet(0x0A0A0015), 1, 3}; }
    // Loading kText fills the fields and leaves every change mark clear, so each test starts from
    // the loaded values.
    std::unique_ptr<DetectorParametersDialog> Make() {
        auto d = std::make_unique<DetectorParametersDialog>(commands, console, nullptr);
        d->LoadParameters(kText);
        return d;
    }
    // Closes the waiting box as soon as it is modal (the save waits for it).
    void CloseBoxWhenShown() {
        // A zero-delay timer fires only once the event loop runs, which happens inside the save's
        // modal wait. It polls for up to 2000 ms for the box to exist and records the lines before
        // closing it, because closing ends the wait.
        QTimer::singleShot(0, [this] {
            WaitFor([this] { return commands.OpenBox() != nullptr; }, 2000);
            if (WaitingBox* b = commands.OpenBox()) {
                boxLines = Lines(b);
                b->close();
            }
        });
    }

    ScopedScriptedBox box;
    RecordingConsole console;
    DetectorCommands commands{console, [] { return nullptr; }};
    QStringList boxLines;
};

} // namespace

TEST_F(AgentConfigTest, StartsWithDefaultsAndShowsTheLoadedValues) {
    DetectorParametersDialog fresh(commands, console, nullptr);
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("参数设置-网络探测器10.10.0.21"));
    EXPECT_EQ(Child<QSpinBox>(&fresh, "filterTimeSpin")->value(), 180);
    for (const char* edit : {"masterAddressEdit", "IPAddress2", "IPAddress5", "dataAddressEdit"})
        EXPECT_EQ(Child<QLineEdit>(&fresh, edit)->text(), "0.0.0.0") << edit;
    EXPECT_EQ(fresh.Pages()->currentIndex(), DetectorParametersDialog::PageMaster);
    EXPECT_EQ(fresh.Pages()->tabText(3), QStringLiteral("本机数据传输地址"));
    EXPECT_FALSE(Child<QLineEdit>(&fresh, "IPAddress3")->isEnabled());

    auto d = Make();
    EXPECT_EQ(Child<QLineEdit>(d.get(), "masterAddressEdit")->text(), "10.0.0.1");
    EXPECT_EQ(Child<QLineEdit>(d.get(), "IPAddress2")->text(), "10.0.0.2");
    EXPECT_EQ(Child<QLineEdit>(d.get(), "dataAddressEdit")->text(), "10.0.0.5");
    EXPECT_EQ(Child<QSpinBox>(d.get(), "filterTimeSpin")->value(), 300);
    EXPECT_EQ(d->Fields().ports[0], 50002);
    EXPECT_TRUE(box->Seen().empty());

    // "确定" follows the change marks, which loading leaves clear.
    QPushButton* ok = Child<QPushButton>(d.get(), "btnOk");
    // The OK button follows the change marks only when idle processing runs. A mark set by
    // setValue does not enable it at once; it is enabled only after the event loop has waited.
    d->UpdateIdleState();
    EXPECT_FALSE(ok->isEnabled());
    Child<QSpinBox>(d.get(), "filterTimeSpin")->setValue(60);
    EXPECT_TRUE(d->filterTimeChanged);
    EXPECT_FALSE(d->masterChanged);
    EXPECT_FALSE(ok->isEnabled());
    // A 50 ms nested loop gives the idle processing a chance to run before the button is checked
    // again.
    QEventLoop idle; // the idle processing runs when the loop waits
    QTimer::singleShot(50, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_TRUE(ok->isEnabled());

    // The help button passes the dialog's topic to the console, which records each topic it is
    // given.
    Child<QPushButton>(d.get(), "btnHelp")->click();
    EXPECT_EQ(console.helpTopics, std::vector<int>{DetectorParametersDialog::kHelpTopic});
}

TEST_F(AgentConfigTest, AnAddressTheFieldCannotHoldEndsTheLoadingWithItsError) {
    // filtertime comes before the bad masterip and is applied with the value 9. bindip comes after
    // it and is never reached, so the data address keeps its default. Loading sets no change mark.
    DetectorParametersDialog d(commands, console, nullptr);
    d.LoadParameters("<CLASS><filtertime name=\"YWJj\" value=\"9\"/>"
                     "<masterip name=\"YWJj\" value=\"10.1\"/>"
                     "<bindip name=\"YWJj\" value=\"10.0.0.5\"/></CLASS>");
    EXPECT_EQ(Texts(*box), QStringList{"'10.1' 不是有效的IP地址"});
    EXPECT_EQ(Child<QSpinBox>(&d, "filterTimeSpin")->value(), 9);
    EXPECT_EQ(Child<QLineEdit>(&d, "dataAddressEdit")->text(), "0.0.0.0");
    EXPECT_FALSE(d.filterTimeChanged);
}

TEST_F(AgentConfigTest, AFailedCheckShowsItsPageAndSendsNothing) {
    struct Case {
        const char* edit;
        const char* value;
        int page;
        const char* text;
    };
    const Case cases[] = {
        {"masterAddressEdit", "127.0.0.1", DetectorParametersDialog::PageMaster,
         "主控台IP不能为127.0.0.1"},
        {"IPAddress4", "10.0.0.5", DetectorParametersDialog::PageRemote,
         "远程控制台IP地址中不能填写本机IP"},
        {"dataAddressEdit", "127.0.0.1", DetectorParametersDialog::PageData,
         "数据传输IP地址中不能填写本机IP"},
        {"masterAddressEdit", "10.0.1", DetectorParametersDialog::PageMaster,
         "'10.0.1' 不是有效的IP地址"},
    };
    for (const Case& c : cases) {
        auto d = Make();
        // The firewall page is made current first, so switching to the page of the failing field
        // can be observed.
        d->Pages()->setCurrentIndex(DetectorParametersDialog::PageFirewall);
        Child<QLineEdit>(d.get(), c.edit)->setText(QString::fromLatin1(c.value));
        // Clearing the box makes back() the message of this case alone. A failed check must show
        // its message with the system caption, send no SetParameters, and open no waiting box.
        box->Clear();
        EXPECT_FALSE(d->SaveParameters()) << c.edit;
        ASSERT_FALSE(box->Seen().empty());
        EXPECT_EQ(box->Seen().back().text, QString::fromUtf8(c.text)) << c.edit;
        EXPECT_EQ(box->Seen().back().caption, QStringLiteral("入侵侦测系统"));
        EXPECT_EQ(d->Pages()->currentIndex(), c.page) << c.edit;
        EXPECT_EQ(console.CountSent(TOIType::SetParameters), 0);
        EXPECT_EQ(commands.OpenBox(), nullptr);
    }
}

TEST_F(AgentConfigTest, AnsweringNoStopsBeforeSending) {
    auto d = Make();
    Child<QLineEdit>(d.get(), "masterAddressEdit")->setText("10.0.0.9");
    // Answers are consumed in order: Yes to the general confirmation, then No to the warning that
    // changing the main console loses control of every detector at the address.
    box->QueueAnswer(MessageBox::Answer::Yes);
    box->QueueAnswer(MessageBox::Answer::No); // to the warning about the main console
    EXPECT_FALSE(d->SaveParameters());
    EXPECT_EQ(Texts(*box), (QStringList{"确定修改探测器参数吗？",
                                        "修改主控台地址将导致本控制台失去对位于10.10.0.21的所有"
                                        "探测器的远程控制，确定修改主控台地址吗？"}));
    box->Clear();
    // In the second round, No to the first question ends the save after one message, before the
    // main console warning and before anything is sent.
    box->QueueAnswer(MessageBox::Answer::No);
    EXPECT_FALSE(d->SaveParameters());
    EXPECT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(console.CountSent(TOIType::SetParameters), 0);
}

TEST_F(AgentConfigTest, QuitAsksOnlyAfterAChangeAndSavesWithoutTheFirstQuestion) {
    {
        // With no change, Quit hides the dialog without asking anything.
        auto d = Make();
        d->show();
        d->Quit();
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(box->Seen().empty());
    }
    {
        auto d = Make();
        d->show();
        Child<QSpinBox>(d.get(), "filterTimeSpin")->setValue(60);
        // After a change, Quit asks once whether to save, and No hides the dialog without sending.
        box->QueueAnswer(MessageBox::Answer::No);
        d->Quit();
        EXPECT_EQ(Texts(*box), QStringList{"保存修改到探测器吗？"});
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(console.CountSent(TOIType::SetParameters), 0);
    }
    box->Clear();
    auto d = Make();
    d->show();
    Child<QSpinBox>(d.get(), "filterTimeSpin")->setValue(60);
    // No answer is queued here and the save goes ahead. Only the save question is shown, not the
    // confirmation that SaveParameters asks first. The timer closes the waiting box, which also
    // closes the dialog.
    CloseBoxWhenShown();
    d->Quit();
    EXPECT_EQ(Texts(*box), QStringList{"保存修改到探测器吗？"});
    EXPECT_EQ(boxLines, QStringList{"等待探测器响应..."});
    ASSERT_EQ(console.CountSent(TOIType::SetParameters), 1);
    const auto& sent = console.sent.back();
    EXPECT_EQ(sent.dip, 0x0A0A0015u);
    EXPECT_EQ(sent.dobj, 1);
    // The sent body is the loaded text with only the filter value replaced.
    EXPECT_EQ(sent.body, QByteArray(kText).replace("\"300\"", "\"60\""));
    EXPECT_FALSE(d->isVisible()); // closing the box closes the dialog
}

namespace {

// The console against a stand-in service that plays the detector.
class ParameterHostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainWindow = MakeConsoleWindow(dir.path(), wiring);
        mainWindow->SetServicePort(service.Port());
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        ASSERT_TRUE(
            WaitFor([&] { return mainWindow->Link().IsConnected() && !service.frames.empty(); }));
        DetectorTable& table = *wiring->Table();
        table.ApplyInfoReport(key, {key.ip, 1, 3, 0, "1", "d", "t"}, true);
        table.SelectRow(table.FindDetectorRow(key));
        wiring->Commands().parameterWaitMs = 300;
        wiring->Commands().parameterPauseMs = 0;
    }
    void TearDown() override {
        mainWindow->Link().Disconnect();
        mainWindow.reset();
    }
    // The last frame of this type the console sent.
    std::optional<TOIHeader> Sent(quint32 type) {
        // Scans from the newest frame down. The i-- > 0 test works with the unsigned size and
        // stops after index 0. As a side effect it keeps the body of the match in lastBody, and a
        // frame without data gives an empty body.
        for (size_t i = service.frames.size(); i-- > 0;) {
            TOIHeader h = service.Decoded(i);
            if (h.type == type) {
                lastBody = h.data ? QByteArray(h.data) : QByteArray();
                return h;
            }
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    FakeService service;
    std::shared_ptr<DetectorWiring> wiring;
    std::unique_ptr<MainWindow> mainWindow;
    const DetectorKey key{HostToNet(0x7F000001), 1, 3}; // the stand-in speaks for 127.0.0.1
    QByteArray lastBody;
};

} // namespace

TEST_F(ParameterHostingTest, RefusalAndAcknowledgementReachTheOneOpenDialog) {
    DetectorCommands& commands = wiring->Commands();
    wiring->Commands().RequestParameters();
    std::optional<TOIHeader> request;
    ASSERT_TRUE(WaitFor([&] { return (request = Sent(TOIType::GetParameters)).has_value(); }));

    int step = 0;
    QString title;
    bool secondIgnored = false;
    QByteArray sentText;
    QStringList lines;
    QTimer driver;
    // The dialog and the waiting box run modal loops that block the test body, so a 10 ms timer
    // drives each stage from inside those loops. Each branch advances step only when its condition
    // holds.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        WaitingBox* waiting = commands.OpenBox();
        auto* dialog =
            qobject_cast<DetectorParametersDialog*>(commands.OpenParameterDialogWindow());
        if (step == 0 && dialog && dialog->isVisible()) {
            step = 1;
            title = dialog->windowTitle();
            // A second reply while the dialog is open opens nothing.
            commands.OpenParameterDialog(1, kText);
            secondIgnored = commands.OpenParameterDialogWindow() == dialog;
            Child<QSpinBox>(dialog, "filterTimeSpin")->setValue(60);
            // The click is deferred so that this timer slot returns before the save's modal wait
            // starts.
            QTimer::singleShot(0, dialog,
                               [dialog] { Child<QPushButton>(dialog, "btnOk")->click(); });
        } else if (step == 1 && Sent(TOIType::SetParameters)) {
            step = 2;
            sentText = lastBody;
            // The first SetParameters is refused, and the box must show a second line before the
            // step moves on.
            service.Send(TOIType::Failure, Sent(TOIType::SetParameters)->msgid);
        } else if (step == 2 && waiting && waiting->LineCount() == 2) {
            step = 3;
            // The acknowledgement to the same message id lets the restart begin. Its stop then
            // times out, which leaves the box on its exit button.
            service.Send(TOIType::Success, Sent(TOIType::SetParameters)->msgid);
        } else if (step == 3 && waiting && waiting->Button()->isEnabled() &&
                   waiting->Button()->text() == QStringLiteral("退出")) {
            step = 4;
            lines = Lines(waiting);
            waiting->close();
        }
    });
    driver.start(10);
    const QByteArray reply = kText;
    // The reply answers the GetParameters request by its message id and names object 1. It is sent
    // only after the driver is running, so the dialog is handled as soon as it opens.
    service.Send(TOIType::Parameters, request->msgid, reply.constData(), 1);
    ASSERT_TRUE(WaitFor([&] { return step == 4 && !commands.IsParameterDialogOpen(); }, 20000))
        << "step " << step;
    EXPECT_EQ(title, QStringLiteral("参数设置-网络探测器127.0.0.1"));
    EXPECT_TRUE(secondIgnored);
    // The sent body is trimmed before comparing, so trailing whitespace in the frame body is
    // ignored.
    EXPECT_EQ(sentText.trimmed(), QByteArray(kText).replace("\"300\"", "\"60\""));
    // The stand-in never reports the detector stopped.
    EXPECT_EQ(lines, (QStringList{"等待探测器响应...", "配置失败,请稍后再试", "规则发送成功",
                                  "使新规则生效需要重新启动探测器", "停止探测器运行",
                                  "停止探测器运行超时，请稍后再试"}));
    const std::optional<TOIHeader> stop = Sent(TOIType::StopProgram);
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->dip, 0x7F000001u);
    EXPECT_EQ(stop->dobj, 1);
    EXPECT_FALSE(Sent(TOIType::StartProgram).has_value());
}

TEST_F(ParameterHostingTest, ATextTheEncoderCannotTakeIsReportedAndNotSent) {
    const size_t before = service.frames.size();
    box->Clear();
    // A 7922-byte text is too large for the encoder. The error message must be shown and no frame
    // may leave; processEvents lets any queued send go out before the frames are counted.
    wiring->Commands().SendParameters(key, QByteArray(7922, 'x'));
    EXPECT_EQ(Texts(*box), QStringList{"encode buffer too small"});
    QCoreApplication::processEvents();
    EXPECT_EQ(service.frames.size(), before);
}

TEST_F(ParameterHostingTest, OnlyNetworkDetectorRepliesOpenThisDialog) {
    // A reply for object type 4 is not a network detector's, so it opens no dialog.
    wiring->Commands().OpenParameterDialog(4, kText);
    EXPECT_FALSE(wiring->Commands().IsParameterDialogOpen());
}

namespace {

// The restarts against the relay and the simulator: a host 10.10.0.21 with a network and an
// intranet detector, and a network detector at 10.10.0.22.
class ParameterRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(dir.path()).mkpath("etc");
        QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                    dir.filePath("etc/class.conf"));
        const auto [consolePort, detectorPort] = peers.StartService();
        ASSERT_GT(consolePort, 0) << peers.output.constData();
        mainWindow = MakeConsoleWindow(dir.path(), wiring);
        mainWindow->SetServicePort(quint16(consolePort));
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        ASSERT_TRUE(WaitFor([&] { return mainWindow->Link().IsConnected(); }));
        peers.StartFleet({"--port", QString::number(detectorPort), "--seed", "3", "--rules",
                          QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template",
                          "--sandbox", dir.filePath("sandbox"), "--alert-rate", "0",
                          "--status-interval", "150", "--traffic-interval", "60000",
                          // this console's own address (127.0.0.1) cannot be the main one
                          "--master", "10.0.0.1", "--detector", "10.10.0.21,1,3", "--detector",
                          "10.10.0.21,16,3", "--detector", "10.10.0.22,1,3"});
        table = wiring->Table();
        ASSERT_NE(table, nullptr);
        // Every detector must be running before a test starts, because the restarts stop running
        // detectors and wait for them to come back.
        for (const DetectorKey& k : {network, intranet, other})
            ASSERT_TRUE(WaitFor([&] { return table->IsDetectorRunning(k); }, 20000))
                << peers.sim.readAll().constData();
        // Every row has its information (the restart looks rows up by address).
        ASSERT_TRUE(WaitFor(
            [&] {
                for (int row = 0; row < table->Model().RowCount(); ++row)
                    if (!table->Model().Row(row).templateStamp)
                        return false;
                return table->Model().RowCount() == 3;
            },
            20000));
        DetectorCommands& c = wiring->Commands();
        // The waits are longer here because the simulator really stops and starts its detectors.
        // The 100 ms pause spaces the steps of the restart.
        c.parameterWaitMs = 4000;
        c.parameterPauseMs = 100;
    }
    void TearDown() override {
        // SetUp can fail before the window or the wiring exists, so each is checked before use.
        if (wiring)
            if (QWidget* open = wiring->Commands().OpenBox())
                open->close();
        if (mainWindow)
            mainWindow->Link().Disconnect();
        mainWindow.reset();
    }
    // Asks for the parameters of `key`, lets `edit` change the dialog, saves, and returns the
    // waiting box's lines once the restart has ended.
    QStringList Change(const DetectorKey& key,
                       const std::function<void(DetectorParametersDialog*)>& edit) {
        DetectorCommands& commands = wiring->Commands();
        table->SelectRow(table->FindDetectorRow(key));
        bool saved = false;
        QStringList lines;
        QTimer driver;
        QElapsedTimer clock;
        clock.start();
        // Each tick handles one stage. Past 25 s with nothing collected, it records "(stuck)" and
        // closes both modal windows so that the 30 s wait below can return and fail. Otherwise it
        // edits and saves the dialog once, and then it collects the lines once the box's button is
        // enabled as 完成 or 退出.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog =
                qobject_cast<DetectorParametersDialog*>(commands.OpenParameterDialogWindow());
            WaitingBox* waiting = commands.OpenBox();
            if (clock.elapsed() > 25000 && lines.isEmpty()) {
                // Stuck: end the modal loops so that the test can fail.
                lines << QStringLiteral("(stuck)") << Lines(waiting);
                if (waiting)
                    waiting->close();
                if (dialog)
                    dialog->close();
            } else if (!saved && dialog && dialog->isVisible()) {
                saved = true;
                edit(dialog);
                QTimer::singleShot(0, dialog,
                                   [dialog] { Child<QPushButton>(dialog, "btnOk")->click(); });
            } else if (saved && lines.isEmpty() && waiting && waiting->Button()->isEnabled() &&
                       (waiting->Button()->text() == QStringLiteral("完成") ||
                        waiting->Button()->text() == QStringLiteral("退出"))) {
                lines = Lines(waiting);
                waiting->close();
            }
        });
        driver.start(10);
        // The request is made after the driver starts, so the timer is already polling when the
        // dialog opens.
        commands.RequestParameters();
        EXPECT_TRUE(
            WaitFor([&] { return !lines.isEmpty() && !commands.IsParameterDialogOpen(); }, 30000))
            << peers.sim.readAll().constData() << Texts(*box).join('|').toStdString();
        return lines;
    }
    // How often the simulator logged that this detector stopped.
    int Stops(const char* detector) {
        // readAll drains the process, so the output is added to simLog and the counts grow over
        // the whole test. A detector matches as "<address>/<object>: " followed by the stop
        // message.
        simLog += peers.sim.readAll();
        return int(
            simLog.count(QByteArray(detector) + ": " + QStringLiteral("探测器停止运行").toUtf8()));
    }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    LivePeers peers;
    std::shared_ptr<DetectorWiring> wiring;
    std::unique_ptr<MainWindow> mainWindow;
    DetectorTable* table = nullptr;
    QByteArray simLog;
    const DetectorKey network{HostToNet(0x0A0A0015), 1, 3};
    const DetectorKey intranet{HostToNet(0x0A0A0015), 16, 3};
    const DetectorKey other{HostToNet(0x0A0A0016), 1, 3};
};

// The lines of a restart that succeeds: send, the need to restart, stop, start, and done.
const QStringList kRestarted = {
    "等待探测器响应...", "规则发送成功", "使新规则生效需要重新启动探测器",
    "停止探测器运行",    "启动探测器",   "规则设置完毕"};

} // namespace

TEST_F(ParameterRestartTest, ANewFilterTimeRestartsOnlyTheDetector) {
    const QStringList lines = Change(network, [](DetectorParametersDialog* d) {
        Child<QSpinBox>(d, "filterTimeSpin")->setValue(30);
    });
    EXPECT_EQ(lines, kRestarted);
    EXPECT_EQ(Stops("10.10.0.21/1"), 1);
    EXPECT_EQ(Stops("10.10.0.21/16"), 0);
    EXPECT_EQ(Stops("10.10.0.22/1"), 0);
    EXPECT_TRUE(table->IsDetectorRunning(network));
}

TEST_F(ParameterRestartTest, ANewMainConsoleRestartsEveryDetectorAtTheAddress) {
    const QStringList lines = Change(network, [](DetectorParametersDialog* d) {
        Child<QLineEdit>(d, "masterAddressEdit")->setText("10.9.9.9");
    });
    EXPECT_EQ(lines, kRestarted);
    EXPECT_EQ(Stops("10.10.0.21/1"), 1);
    EXPECT_EQ(Stops("10.10.0.21/16"), 1);
    EXPECT_EQ(Stops("10.10.0.22/1"), 0);
    EXPECT_TRUE(table->IsDetectorRunning(network));
    EXPECT_TRUE(table->IsDetectorRunning(intranet));
}

TEST_F(ParameterRestartTest, ADetectorThatNeverStopsEndsTheRestartWithTheStopTimeOut) {
    // A firewall adapter row at the same address with nothing behind it: its stop request
    // reaches no one, so it keeps showing "正常".
    const DetectorKey silent{network.ip, 4, 3};
    // A 500 ms wait makes the stop timeout come quickly for the silent row.
    wiring->Commands().parameterWaitMs = 500;
    // Its row is complete, so that its reports ask for nothing.
    table->ApplyInfoReport(silent, Info("10.10.0.21", 4, 3, 0x0A000001), true);
    QTimer keepAlive;
    // Every 50 ms a status report marks the silent row as running, so that its stop never shows as
    // done.
    QObject::connect(&keepAlive, &QTimer::timeout,
                     [&] { table->ApplyStatusReport(silent, Status("10.10.0.21", 4), true); });
    keepAlive.start(50);
    ASSERT_TRUE(WaitFor([&] { return table->IsDetectorRunning(silent); }));
    const QStringList lines = Change(network, [](DetectorParametersDialog* d) {
        Child<QLineEdit>(d, "masterAddressEdit")->setText("10.9.9.9");
    });
    // The restart ends at the stop timeout and never reaches the start step.
    EXPECT_EQ(lines,
              (QStringList{"等待探测器响应...", "规则发送成功", "使新规则生效需要重新启动探测器",
                           "停止探测器运行", "停止探测器运行超时，请稍后再试"}));
    // Those stopped before stay stopped.
    EXPECT_FALSE(table->IsDetectorRunning(network));
}
