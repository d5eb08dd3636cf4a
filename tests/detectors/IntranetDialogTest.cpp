// The intranet detector's parameter dialog: its fields, checks and marks on their own, and the
// whole exchange with a simulated detector through the real relay.
#include "DetectorTestSupport.h"
#include "LivePeers.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorWiring.h"
#include "detectors/IntranetNetworkDialog.h"
#include "detectors/IntranetParametersDialog.h"
#include "detectors/MainWindowConsole.h"
#include "messaging/MessageTypes.h"
#include "shell/MainWindow.h"
#include "shell/WaitingBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

// Same widgets environment as the other test files.
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

const char* const kReply = "<root>\n"
                           "<watchednet net=\"192.168.1.0\" mask=\"255.255.255.0\" />\n"
                           "<insidenet net=\"192.168.0.0\" mask=\"255.255.0.0\" />\n"
                           "<gateway value=\"192.168.1.1\"/>\n"
                           "<checkinterval value=\"120\"/>\n"
                           "<checktime start=\"-1 -1 -1 22 30\" end=\"-1 -1 -1 7 20\"/>\n"
                           "<dialup value=\"1\"/>\n"
                           "<dialdown value=\"0\"/>\n"
                           "<dialhung value=\"0\"/>\n"
                           "<hostactive value=\"1\"/>\n"
                           "<hostclose value=\"0\"/>\n"
                           "<macfind value=\"0\"/>\n"
                           "<ip2mac value=\"1\"/>\n"
                           "</root>";

// A missing widget records a failure that names it, and the function then returns null.
template <typename T> T* Find(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class IntranetDialogTest : public ::testing::Test {
protected:
    // Tests call this again to get a fresh dialog; the reassignment destroys the previous one,
    // while `input` keeps its value. The current detector is set first because the dialog's title
    // and key come from it.
    void SetUp() override {
        console.current = {HostToNet(0x0A0A0015), ObjType::IntranetDetector, 3}; // 10.10.0.21
        dialog = std::make_unique<IntranetParametersDialog>(commands, console, nullptr);
        // The input dialog is answered with `input` instead of a modal loop.
        dialog->runInput = [this](IntranetNetworkDialog& d) {
            ++inputsShown;
            d.SetNetwork(input);
            d.AcceptIfValid();
            return d.result();
        };
    }
    QTreeWidget* List(const char* name) { return Find<QTreeWidget>(dialog.get(), name); }
    // The texts of every box shown so far, in order.
    std::vector<QString> Texts() const {
        std::vector<QString> out;
        for (const auto& s : box->Seen())
            out.push_back(s.text);
        return out;
    }

    // Declared first, so the scripted box is built before the dialog and outlives it.
    ScopedScriptedBox box;
    RecordingConsole console;
    // The table getter returns null; nothing here needs a table.
    DetectorCommands commands{console, [] { return nullptr; }};
    std::unique_ptr<IntranetParametersDialog> dialog;
    IntranetNetwork input;
    int inputsShown = 0;
};

} // namespace

TEST_F(IntranetDialogTest, DefaultsAndLoadedFields) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("参数设置 -内网探测器10.10.0.21"));
    EXPECT_EQ(dialog->Key(), console.current);
    // Nothing loaded: the defaults write the shortest text.
    IntranetParameters none;
    // Compared against a default-constructed value, so the defaults must also write the shortest
    // form.
    EXPECT_EQ(WriteIntranetParameters(dialog->Parameters()), WriteIntranetParameters(none));
    EXPECT_EQ(Find<QSpinBox>(dialog.get(), "intervalSpin")->value(), 30);

    dialog->LoadText(kReply);
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_FALSE(dialog->Changed()) << "loading is no change";
    EXPECT_EQ(WriteIntranetParameters(dialog->Parameters()), QByteArray(kReply));
    // Column 1 of the first scan window holds its start, written as hour:minute from "22 30".
    EXPECT_EQ(List("networkList")->topLevelItem(0)->text(1), QStringLiteral("22:30"));
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "IPGateWay")->text(), QStringLiteral("192.168.1.1"));

    auto* checks = Find<QListWidget>(dialog.get(), "checkList");
    // Selecting row 6 of the check list shows that item's description in the memo.
    checks->setCurrentRow(6);
    EXPECT_EQ(Find<QPlainTextEdit>(dialog.get(), "MemoDescription")->toPlainText(),
              QStringLiteral("企业内网内IP和MAC地址的对应关系发生了改变。"));
}

TEST_F(IntranetDialogTest, BrokenReplyIsReportedAndWhatWasReadStays) {
    // The text breaks at the gateway's missing value; the inside network read before the break
    // stays in its list.
    dialog->LoadText("<root><insidenet net=\"10.0.0.0\" mask=\"255.0.0.0\"/><gateway value=>");
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("参数设置"));
    EXPECT_EQ(box->Seen()[0].text, QStringLiteral("探测器端配置文件有错误，请重新设置其参数"));
    EXPECT_EQ(box->Seen()[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(List("insideList")->topLevelItemCount(), 1);
}

// Each case starts from a fresh dialog loaded with kReply; UpdateIdleState recomputes the button
// states, so OK is off before the act and on after it.
TEST_F(IntranetDialogTest, EveryOperatorChangeMarksTheDialog) {
    struct Case {
        const char* name;
        std::function<void(IntranetParametersDialog&)> act;
    };
    const Case cases[] = {
        {"interval",
         [](IntranetParametersDialog& d) { Find<QSpinBox>(&d, "intervalSpin")->setValue(60); }},
        {"gateway",
         [](IntranetParametersDialog& d) {
             // The signal is emitted by hand because setText does not emit textEdited in Qt.
             emit Find<QLineEdit>(&d, "IPGateWay")->textEdited(QStringLiteral("10.0.0.1"));
         }},
        {"selecting a check item",
         [](IntranetParametersDialog& d) {
             auto* checks = Find<QListWidget>(&d, "checkList");
             // A click alone counts as a change, even though it only selects an item.
             emit checks->itemClicked(checks->item(2));
         }},
        {"scan window",
         [](IntranetParametersDialog& d) {
             Find<QSpinBox>(&d, "startHourSpin")->setValue(8);
             d.AddScanWindow();
         }},
        {"network",
         [](IntranetParametersDialog& d) { d.AddNetwork(IntranetParametersDialog::PageWatched); }},
        {"deleting a network",
         [](IntranetParametersDialog& d) {
             Find<QTreeWidget>(&d, "insideList")->topLevelItem(0)->setSelected(true);
             d.DeleteNetworks(IntranetParametersDialog::PageInside);
         }},
    };
    input = {QStringLiteral("10.0.0.0"), QStringLiteral("255.255.255.0")};
    for (const Case& c : cases) {
        SetUp();
        dialog->LoadText(kReply);
        auto* ok = Find<QPushButton>(dialog.get(), "BtnOk");
        dialog->UpdateIdleState();
        EXPECT_FALSE(ok->isEnabled()) << c.name;
        c.act(*dialog);
        EXPECT_TRUE(dialog->Changed()) << c.name;
        dialog->UpdateIdleState();
        EXPECT_TRUE(ok->isEnabled()) << c.name;
    }
}

// The edit and delete buttons follow the selection in their own list, and the time-window delete
// button follows the scan window list.
TEST_F(IntranetDialogTest, RowButtonsFollowTheSelection) {
    dialog->LoadText(kReply);
    auto* edit = Find<QPushButton>(dialog.get(), "BtnEdit1");
    auto* remove = Find<QPushButton>(dialog.get(), "BtnDelete1");
    auto* removeWindow = Find<QPushButton>(dialog.get(), "BtnDeleteTime");
    dialog->UpdateIdleState();
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(removeWindow->isEnabled());
    List("watchedList")->topLevelItem(0)->setSelected(true);
    List("networkList")->topLevelItem(0)->setSelected(true);
    dialog->UpdateIdleState();
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(removeWindow->isEnabled());
    // BtnEdit2 does not follow the selection in the watched list.
    EXPECT_FALSE(Find<QPushButton>(dialog.get(), "BtnEdit2")->isEnabled());
}

// Four entries: one accepted with a warning, one refused for size, one refused for its mask, and
// one accepted without a box.
TEST_F(IntranetDialogTest, NetworkInputChecksAndFirstNetworkWarning) {
    const QString warning = QStringLiteral(
        "如果您希望使用IP<->MAC对应关系改变的功能，第一个希望监控的网段必须为内网探测器所在的子网。"
        "否则IP<->MAC检测会产生误报");
    input = {QStringLiteral("10.0.0.0"), QStringLiteral("255.255.0.0")};
    dialog->AddNetwork(IntranetParametersDialog::PageWatched);
    // A /32 adds one host to the 65536 already watched: 65537 goes over the limit, so the entry is
    // refused.
    input = {QStringLiteral("10.1.0.0"), QStringLiteral("255.255.255.255")};
    dialog->AddNetwork(IntranetParametersDialog::PageWatched);
    input = {QStringLiteral("10.2.0.0"), QStringLiteral("255.255.0.255")};
    dialog->AddNetwork(IntranetParametersDialog::PageInside);
    // The same /16 on the inside page is taken without any box.
    input = {QStringLiteral("10.0.0.0"), QStringLiteral("255.255.0.0")};
    dialog->AddNetwork(IntranetParametersDialog::PageInside);

    const std::vector<QString> expected = {
        warning,
        QStringLiteral("输入的网络与已设网络的总和太大，本版本只能检测最多65536台机器"),
        QStringLiteral("输入的掩码不合法"),
    };
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("注意"));
    EXPECT_EQ(box->Seen()[1].caption, QStringLiteral("信息"));
    EXPECT_EQ(inputsShown, 4);
    EXPECT_EQ(List("watchedList")->topLevelItemCount(), 1);
    ASSERT_EQ(List("insideList")->topLevelItemCount(), 1);

    // Editing replaces the selected row; the row itself is no duplicate.
    box->Clear();
    // The current item picks the row to edit; giving it the same net with a new mask is not
    // reported as a duplicate.
    List("insideList")->setCurrentItem(List("insideList")->topLevelItem(0));
    input = {QStringLiteral("10.0.0.0"), QStringLiteral("255.255.128.0")};
    dialog->EditNetwork(IntranetParametersDialog::PageInside);
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_EQ(List("insideList")->topLevelItem(0)->text(1), QStringLiteral("255.255.128.0"));
}

TEST_F(IntranetDialogTest, InputDialogOffersAMaskAndNamesItsMode) {
    // Index -1 gives the adding mode and its title; an index into the given list gives the editing
    // mode.
    IntranetNetworkDialog adding({}, -1);
    EXPECT_EQ(adding.windowTitle(), QStringLiteral("输入网络"));
    adding.show();
    adding.activateWindow();
    EXPECT_EQ(adding.Mask()->text(), QStringLiteral("0.0.0.0"));
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(adding.Mask(), &focus);
    EXPECT_EQ(adding.Mask()->text(), QStringLiteral("255.255.255.0"));

    IntranetNetworkDialog editing({{QStringLiteral("10.0.0.0"), QStringLiteral("255.0.0.0")}}, 0);
    EXPECT_EQ(editing.windowTitle(), QStringLiteral("编辑网络"));
    EXPECT_EQ(editing.Network().mask, QStringLiteral("255.0.0.0"));
    QApplication::sendEvent(editing.Mask(), &focus);
    EXPECT_EQ(editing.Mask()->text(), QStringLiteral("255.0.0.0"));
}

// Minutes are shown with two digits and hours without padding (9:05, 7:20); a window may cross
// midnight, but equal start and end are refused.
TEST_F(IntranetDialogTest, ScanWindows) {
    struct Case {
        int startHour, startMinute, endHour, endMinute;
        const char* refusal; // nullptr: taken
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {22, 30, 7, 20, nullptr, "22:30", "7:20"},
        {8, 0, 8, 0, "起始时间和终止时间不能相同", nullptr, nullptr},
        {9, 5, 17, 0, nullptr, "9:05", "17:00"},
    };
    // Counts the accepted windows, so a refused case can check that no row was added.
    int rows = 0;
    for (const Case& c : cases) {
        box->Clear();
        Find<QSpinBox>(dialog.get(), "startHourSpin")->setValue(c.startHour);
        Find<QSpinBox>(dialog.get(), "startMinuteSpin")->setValue(c.startMinute);
        Find<QSpinBox>(dialog.get(), "endHourSpin")->setValue(c.endHour);
        Find<QSpinBox>(dialog.get(), "endMinuteSpin")->setValue(c.endMinute);
        dialog->AddScanWindow();
        QTreeWidget* list = List("networkList");
        if (c.refusal) {
            ASSERT_EQ(box->Seen().size(), 1u);
            EXPECT_EQ(box->Seen()[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("警告"));
            EXPECT_EQ(list->topLevelItemCount(), rows);
            continue;
        }
        ASSERT_EQ(list->topLevelItemCount(), ++rows);
        const QTreeWidgetItem* row = list->topLevelItem(rows - 1);
        EXPECT_EQ(row->text(0), QStringLiteral("每天从"));
        EXPECT_EQ(row->text(1), QString::fromLatin1(c.start));
        EXPECT_EQ(row->text(2), QStringLiteral("到"));
        EXPECT_EQ(row->text(3), QString::fromLatin1(c.end));
    }
    // Each accepted window becomes one checktime element, in order, with minutes padded in the
    // text as well.
    EXPECT_TRUE(WriteIntranetParameters(dialog->Parameters())
                    .contains("<checktime start=\"-1 -1 -1 22 30\" end=\"-1 -1 -1 7 20\"/>\n"
                              "<checktime start=\"-1 -1 -1 9 05\" end=\"-1 -1 -1 17 00\"/>\n"));
}

// Saving first asks for confirmation and only then checks the ranges; a refusal switches to the
// page at fault, and no waiting box is opened, so nothing is sent.
TEST_F(IntranetDialogTest, SaveRefusesUntilTheRangesContainTheMonitoredNetworks) {
    struct Case {
        const char* name;
        const char* reply;
        std::vector<QString> shown; // after the confirmation
        int page;
    };
    const QString uncontained =
        QStringLiteral("企业内网范围内没有发现该被监听网络IP:192.168.1.0  Mask:255.255.255.0\r\n"
                       "企业内网范围应该包括所有被监听网络，请检查");
    const Case cases[] = {
        {"no range",
         "<root><watchednet net=\"192.168.1.0\" mask=\"255.255.255.0\"/></root>",
         {QStringLiteral("请输入企业内网范围")},
         IntranetParametersDialog::PageInside},
        {"range too narrow",
         "<root><watchednet net=\"192.168.1.0\" mask=\"255.255.255.0\"/>"
         "<insidenet net=\"192.168.1.0\" mask=\"255.255.255.128\"/></root>",
         {uncontained},
         IntranetParametersDialog::PageWatched},
    };
    for (const Case& c : cases) {
        // Fresh dialog per case, so each case's text is the only thing loaded.
        SetUp();
        box->Clear();
        dialog->LoadText(c.reply);
        EXPECT_FALSE(dialog->SaveIntranetParameters()) << c.name;
        std::vector<QString> expected = {QStringLiteral("确定修改探测器参数吗？")};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        EXPECT_EQ(Texts(), expected) << c.name;
        EXPECT_EQ(dialog->Pages()->currentIndex(), c.page) << c.name;
        EXPECT_EQ(commands.OpenBox(), nullptr) << c.name;
    }
    // "No" to the question stops before any check.
    box->Clear();
    // With no queued answer the question goes on to the checks (the cases above); a queued No
    // stops after the one box.
    box->QueueAnswer(MessageBox::Answer::No);
    EXPECT_FALSE(dialog->SaveIntranetParameters());
    EXPECT_EQ(box->Seen().size(), 1u);
}

// Quitting without a change closes as Rejected without asking; after a change it asks, and
// answering No closes without opening a waiting box.
TEST_F(IntranetDialogTest, QuitAsksOnlyAfterAChangeAndHelpShowsItsTopic) {
    dialog->LoadText(kReply);
    dialog->Quit();
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    SetUp();
    Find<QSpinBox>(dialog.get(), "intervalSpin")->setValue(60);
    box->QueueAnswer(MessageBox::Answer::No);
    dialog->Quit();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("保存修改到探测器吗？")});
    EXPECT_EQ(commands.OpenBox(), nullptr);

    Find<QPushButton>(dialog.get(), "BtnHelp")->click();
    // The help button asks the console for topic 110.
    EXPECT_EQ(console.helpTopics, std::vector<int>{110});
}

namespace {

// Counts the stop and start requests the console sends.
class RequestCounter : public QObject {
public:
    // Each bool adds 0 or 1, so only stop and start requests are counted.
    void Watch(DetectorLink& link) {
        connect(&link, &DetectorLink::requestSent, this, [this](quint32, qint32, quint32 type) {
            stops += type == TOIType::StopProgram;
            starts += type == TOIType::StartProgram;
        });
    }
    int stops = 0;
    int starts = 0;
};

// The console, the relay and one simulated intranet detector (10.10.0.21 on Win2k).
class IntranetLiveTest : public ::testing::Test {
protected:
    // Builds a temporary installation with class.conf, starts the service to get its two ports,
    // points a real main window at the console port and starts it with the deferred start message.
    // It then brings up a simulated fleet holding a single detector at the key's address.
    void SetUp() override {
        QDir(dir.path()).mkpath("etc");
        QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/etc/class.conf",
                    dir.filePath("etc/class.conf"));
        const auto [consolePort, detectorPort] = peers.StartService();
        ASSERT_GT(consolePort, 0) << peers.output.constData();
        mainWindow = MakeConsoleWindow(dir.path(), wiring);
        mainWindow->SetServicePort(quint16(consolePort));
        mainWindow->Link().SetInfoBroadcastTiming(0, 20);
        PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
        ASSERT_TRUE(WaitFor([&] { return mainWindow->Link().IsConnected(); }));
        peers.StartFleet({"--port", QString::number(detectorPort), "--seed", "3", "--rules",
                          QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template",
                          "--sandbox", dir.filePath("sandbox"), "--alert-rate", "0",
                          "--status-interval", "200", "--detector", "10.10.0.21,16,3"});
        DetectorTable* table = wiring->Table();
        ASSERT_NE(table, nullptr);
        // Up to 20 s for the detector to be running; on failure the simulator's output is printed.
        ASSERT_TRUE(WaitFor([&] { return table->IsDetectorRunning(key); }, 20000))
            << peers.sim.readAll().constData();
        // Until its information has arrived, each status report asks for it again.
        ASSERT_TRUE(WaitFor([&] {
            return table->Model().RowCount() > 0 && table->Model().Row(0).templateStamp.has_value();
        }));
        // Selecting the row makes it the detector that the commands act on.
        table->SelectRow(table->FindDetectorRow(key));
        ASSERT_TRUE(WaitFor([&] { return !mainWindow->Link().infoBroadcastsRunning; }));
        // The counter is connected last, so requests made during startup are not counted.
        counter.Watch(mainWindow->Link());
    }
    // Closes any waiting box left open and disconnects the link before the main window is
    // destroyed.
    void TearDown() override {
        if (wiring)
            if (QWidget* open = wiring->Commands().OpenBox())
                open->close();
        if (mainWindow)
            mainWindow->Link().Disconnect();
        mainWindow.reset();
    }

    // Asks for the parameters; `act` gets the dialog once it is open, and the waiting box is
    // closed (its lines kept) once its button is enabled again with a closing caption.
    bool RunDialog(const std::function<void(IntranetParametersDialog&)>& act) {
        DetectorCommands& commands = wiring->Commands();
        bool opened = false;
        bool acted = false;
        QElapsedTimer started;
        started.start();
        QTimer watch;
        // Polls every 20 ms while the dialog and waiting box run their own loops.
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog =
                qobject_cast<IntranetParametersDialog*>(commands.OpenParameterDialogWindow());
            if (dialog && !acted) {
                acted = opened = true;
                // `act` is queued with the dialog as context, so it runs from the dialog's loop
                // rather than inside this slot, and it is dropped if the dialog is destroyed;
                // `acted` keeps it to a single run.
                QTimer::singleShot(0, dialog, [dialog, &act] { act(*dialog); });
            }
            WaitingBox* waiting = commands.OpenBox();
            // Past the limit everything is closed, so that the nested loops unwind.
            if (started.elapsed() > kLimitMs) {
                if (waiting)
                    waiting->close();
                else if (dialog)
                    dialog->reject();
                return;
            }
            // Only after `act` has run, and once the button is enabled again with one of the two
            // closing captions, are the lines, icons and caption copied before the close.
            if (acted && waiting && waiting->Button()->isEnabled() &&
                (waiting->Button()->text() == QStringLiteral("完成") ||
                 waiting->Button()->text() == QStringLiteral("退出"))) {
                lines.clear();
                icons.clear();
                for (int i = 0; i < waiting->LineCount(); ++i) {
                    lines.push_back(waiting->LineText(i));
                    icons.push_back(int(waiting->LineIcon(i)));
                }
                caption = waiting->Button()->text();
                waiting->close();
            }
        });
        watch.start();
        commands.RequestParameters();
        const quint32 asked = mainWindow->Link().Pending().msgid;
        const bool finished =
            WaitFor([&] { return opened && !commands.IsParameterDialogOpen(); }, kLimitMs + 5000);
        const bool closed = finished && started.elapsed() <= kLimitMs;
        watch.stop();
        if (!closed) {
            // On failure this reports whether the dialog opened, the pending message ids and any
            // waiting box lines.
            std::string seen = "opened " + std::to_string(opened) + " asked " +
                               std::to_string(asked) + " pending " +
                               std::to_string(mainWindow->Link().Pending().msgid) + ":";
            if (WaitingBox* waiting = commands.OpenBox())
                for (int i = 0; i < waiting->LineCount(); ++i)
                    seen += " " + waiting->LineText(i).toStdString();
            ADD_FAILURE() << seen;
        }
        return closed;
    }

    // The time limit for one dialog run, in milliseconds.
    static constexpr int kLimitMs = 30000;
    const DetectorKey key{HostToNet(0x0A0A0015), ObjType::IntranetDetector, 3};
    QTemporaryDir dir;
    ScopedScriptedBox box;
    LivePeers peers;
    std::shared_ptr<DetectorWiring> wiring;
    std::unique_ptr<MainWindow> mainWindow;
    RequestCounter counter;
    std::vector<QString> lines;
    std::vector<int> icons;
    QString caption;
};

// Cuts the restart waits: 5 pauses, a 5 s stop limit and a 400 ms pause between repeated starts.
void Shorten(IntranetParametersDialog& d) {
    d.restartLimits.pauseSleeps = 5;
    d.restartLimits.stopLimitMs = 5000;
    d.restartLimits.startRepeatMs = 400;
}

} // namespace

TEST_F(IntranetLiveTest, NewParametersRestartTheDetector) {
    QByteArray loaded;
    ASSERT_TRUE(RunDialog([&](IntranetParametersDialog& d) {
        loaded = WriteIntranetParameters(d.Parameters());
        Shorten(d);
        d.restartLimits.startRepeatMs = 5000; // the detector comes up at the first request
        Find<QSpinBox>(&d, "intervalSpin")->setValue(60);
        d.SaveIntranetParameters();
    })) << peers.sim.readAll().constData();
    // The simulator's own text reads and writes back unchanged.
    EXPECT_EQ(loaded, QByteArray("<root>\n"
                                 "<watchednet net=\"10.10.0.0\" mask=\"255.255.255.0\" />\n"
                                 "<insidenet net=\"10.10.0.0\" mask=\"255.255.0.0\" />\n"
                                 "<gateway value=\"10.10.0.1\"/>\n"
                                 "<checkinterval value=\"30\"/>\n"
                                 "<checktime start=\"-1 -1 -1 8 00\" end=\"-1 -1 -1 18 30\"/>\n"
                                 "<dialup value=\"1\"/>\n<dialdown value=\"1\"/>\n"
                                 "<dialhung value=\"1\"/>\n<hostactive value=\"1\"/>\n"
                                 "<hostclose value=\"1\"/>\n<macfind value=\"1\"/>\n"
                                 "<ip2mac value=\"1\"/>\n</root>"));
    const std::vector<QString> expected = {QStringLiteral("应用规则到探测器端"),
                                           QStringLiteral("规则发送成功"),
                                           QStringLiteral("使新规则生效需要重新启动探测器"),
                                           QStringLiteral("停止探测器运行"),
                                           QStringLiteral("启动探测器"),
                                           QStringLiteral("规则设置完毕")};
    EXPECT_EQ(lines, expected) << peers.sim.readAll().constData();
    // Icon codes per line: the stop and start lines carry 1, the others 0.
    EXPECT_EQ(icons, (std::vector<int>{0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(caption, QStringLiteral("完成"));
    EXPECT_EQ(counter.stops, 1);
    EXPECT_EQ(counter.starts, 1);
    EXPECT_TRUE(wiring->Table()->IsDetectorRunning(key));

    // The detector kept the new text.
    int interval = 0;
    // A second run reads back the saved interval; Quit after no change closes without asking.
    ASSERT_TRUE(RunDialog([&](IntranetParametersDialog& d) {
        interval = Find<QSpinBox>(&d, "intervalSpin")->value();
        d.Quit();
    }));
    EXPECT_EQ(interval, 60);
}

TEST_F(IntranetLiveTest, StartIsRepeatedThenGivenUp) {
    // A key whose platform has no start target for intranet detectors: the start requests
    // reach the detector's host but never bring it up again.
    wiring->Console().SetCurrentDetector({key.ip, key.objectType, 6});
    ASSERT_TRUE(RunDialog([&](IntranetParametersDialog& d) {
        Shorten(d);
        // The emitted signal marks the dialog as changed, and setText puts the value in, since
        // emitting the signal does not change the text.
        emit Find<QLineEdit>(&d, "IPGateWay")->textEdited(QStringLiteral("10.10.0.254"));
        Find<QLineEdit>(&d, "IPGateWay")->setText(QStringLiteral("10.10.0.254"));
        d.SaveIntranetParameters();
    })) << peers.sim.readAll().constData();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), QStringLiteral("启动探测器运行超时，可能是网络忙"));
    EXPECT_EQ(icons.back(), 1);
    EXPECT_EQ(caption, QStringLiteral("退出"));
    EXPECT_EQ(counter.stops, 1);
    // With the shortened 400 ms pause, the start is sent the full number of repeats before the
    // dialog gives up with the timeout line and the other closing caption.
    EXPECT_EQ(counter.starts, IntranetRestart::Limits::kStartRepeats);
    EXPECT_FALSE(wiring->Table()->IsDetectorRunning(key));
}
