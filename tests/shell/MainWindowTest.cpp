/*
 * Drives MainWindow over a temporary installation, replacing every outside effect with a recorder.
 * Rights, companion-program starts, web pages, the save question, tips and the log store come in
 * through ShellSeams, while approved commands and command window messages are caught by
 * FakeCommands and message boxes by the scripted box. Each test builds the window with Make,
 * optionally adjusting the seams first. It then acts through actions, window messages, OnCopyData
 * or the side bar, and checks menus, enabled states, geometry, settings and what was left on disk.
 * ChildLayout's sizing rule is also checked directly.
 */
#include "shell/MainWindow.h"
#include "WidgetTestSupport.h"
#include "platform/EventLoopWait.h"
#include "platform/HelpWindow.h"
#include "platform/WindowMessage.h"
#include "public/ConsoleDateTime.h"
#include "shell/ChildLayout.h"
#include "shell/CommandAction.h"
#include "shell/IconTheme.h"
#include "shell/MainActions.h"
#include "shell/PlaceholderPanes.h"
#include "shell/RightsService.h"
#include "shell/RuleAgeTip.h"
#include "shell/SideBarWidget.h"
#include "shell/SystemLogStore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWidgetAction>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace lk;
using lk::test::ScopedScriptedBox;

namespace {

const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// Grants every right except those named in denied, so a test refuses one right by putting its name
// in the set. The user name is what system log entries are expected to carry.
struct FakeRights : RightsService {
    QSet<QString> denied;
    bool HasRight(const QString& right) override { return !denied.contains(right); }
    QString UserName() const override { return QStringLiteral("operator1"); }
};

// Stands for the parts that carry out the commands the main window leaves to others: notes
// each command once the main window approves it, and each command window message.
struct FakeCommands {
    QStringList ran;
    QList<int> messages;
    std::function<void(const QString&)> onRun; // what a command does besides being noted
    std::unique_ptr<QObject> connections;

    // Must run after the window is built, since each command is looked up by name on it. The
    // helper object is the context of every connection, so replacing it on the next Connect drops
    // the handlers for the previous window.
    void Connect(MainWindow& mainWindow) {
        connections = std::make_unique<QObject>();
        QStringList names{"ActLocalRuleEdit", "ActCustomWin"};
        for (const char* name : DetectorCommandNames())
            names << QString::fromLatin1(name);
        for (const QString& name : names)
            QObject::connect(mainWindow.Command(name), &CommandAction::approved, connections.get(),
                             [this, name] {
                                 ran << name;
                                 if (onRun)
                                     onRun(name);
                             });
        QObject::connect(&mainWindow, &MainWindow::commandMessage, connections.get(),
                         [this](const WindowMessage& m) { messages << m.Number(); });
    }
};

struct FakeStore : SystemLogStore {
    // Held through a shared pointer so a test can keep reading the entries after the store itself
    // has been moved into the window.
    std::shared_ptr<QList<SysLogEntry>> written = std::make_shared<QList<SysLogEntry>>();
    bool Write(const SysLogEntry& e) override {
        written->append(e);
        return true;
    }
};

// A main window over a temporary installation, with every outside effect recorded.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::WriteLoopbackClassConf(dir.path()));
    }

    // Each call builds a fresh window and replaces the previous one. The seams read the fixture's
    // fields at the moment they are called, so changing setupToolOpen, saveChoice or tipDontRemind
    // after Make still takes effect.
    void Make(std::function<void(ShellSeams&)> adjust = {}) {
        ShellSeams seams;
        seams.rights = rights;
        seams.startCompanion = [this](const QString&, const QString& name) {
            started << name;
            return true;
        };
        seams.openWebPage = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        seams.setupToolOpen = [this] { return setupToolOpen; };
        // Counts each save question and answers from the fixture, setting the dont-ask box as
        // saveDontAsk says.
        seams.askSaveDetectors = [this](QWidget*, bool& dontAsk) {
            ++saveQuestions;
            dontAsk = saveDontAsk;
            return saveChoice;
        };
        seams.showTip = [this](QWidget*, const QString& text) {
            tips << text;
            return tipDontRemind;
        };
        // Zero means closing returns at once. TheExitPauseLetsEventsThrough sets its own pause.
        seams.exitPauseMs = 0;
        if (adjust)
            adjust(seams);
        mainWindow = std::make_unique<MainWindow>(dir.path(), std::move(seams));
        commands->Connect(*mainWindow);
        mainWindow->resize(1000, 800);
        // DeferredStartRestoresSettingsAndRegisters clears createChildren so the child windows
        // come from the deferred start instead.
        if (createChildren)
            mainWindow->CreateChildWindows();
        // Boxes raised while building are cleared, so each test sees only its own.
        box->Clear();
    }
    void WriteUtf16(const QString& name, const QString& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text));
    }
    void TearDown() override { mainWindow.reset(); }

    // Yields null if the installed pane is not the placeholder kind.
    PlaceholderDetectorPane* detectors() const {
        return dynamic_cast<PlaceholderDetectorPane*>(mainWindow->Detectors());
    }
    PlaceholderAlertPane* alerts() const {
        return dynamic_cast<PlaceholderAlertPane*>(mainWindow->Alerts());
    }
    QAction* action(const char* name) const { return mainWindow->Actions()[name]; }
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& shown : box->Seen())
            texts << shown.caption + "|" + shown.text;
        return texts;
    }

    QTemporaryDir dir;
    ScopedScriptedBox box;
    std::shared_ptr<FakeRights> rights = std::make_shared<FakeRights>();
    std::shared_ptr<FakeCommands> commands = std::make_shared<FakeCommands>();
    QStringList started;
    QList<QUrl> opened;
    QStringList tips;
    bool tipDontRemind = false;
    bool setupToolOpen = false;
    int saveQuestions = 0;
    bool saveDontAsk = false;
    ExitQueryDialog::Choice saveChoice = ExitQueryDialog::Choice::Cancel;
    bool createChildren = true;
    std::unique_ptr<MainWindow> mainWindow;
};

// One menu as text: captions, "-" for separators, "~" before hidden entries, submenus as
// "caption{...}".
QString Describe(const QMenu* menu) {
    QStringList parts;
    for (const QAction* a : menu->actions()) {
        QString text = a->isSeparator() ? QStringLiteral("-") : a->text();
        // Submenus are described recursively, so the event-filter and IP-conversion submenus
        // appear inline inside the expected strings.
        if (a->menu())
            text += "{" + Describe(a->menu()) + "}";
        // Hidden entries stay in the text with a tilde, so the expected strings check order and
        // visibility together.
        parts << (a->isVisible() ? text : "~" + text);
    }
    return parts.join(",");
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrder) {
    Make();
    // Each pair is a top-level caption and its Describe string. The audit entry, its separator and
    // the window-minimise entry are expected to be present but hidden.
    const std::pair<const char*, const char*> expected[] = {
        {"文件(&F)", "参数设置(&S),自定义窗口设置(&C),-,~审计管理(&S),~-,退出(&X)"},
        {"视图(&V)",
         "详细信息...,-,事件过滤{忽略事件,忽略源和事件,忽略目的和事件,忽略源,忽略目的,"
         "忽略源到目的的事件},编辑事件过滤器...,-,锁定画面,展开所有节点,收缩所有节点,-,"
         "转换IP{只使用IP显示,使用机器名转换IP,使用地址簿转换IP,-,清空IP机器名(域名)列表},-,"
         "清除当前日志,-,显示/隐藏探测器信息窗口,显示/隐藏日志信息窗口"},
        {"网络(&N)",
         "重新连接网络,断开连接,-,刷新探测器信息,-,启动探测器,停止探测器运行,刷新探测器端缓存,-,"
         "参数设置...,规则编辑...,恢复到上次规则升级,-,同步探测器端日志信息,-,"
         "重新启动探测器所在服务器,关闭探测器所在服务器,-,激活探测器...,删除未使用探测器,"
         "探测器升级...,-,TCP SESSION 记录 ...,清除TCP SESSION 记录"},
        {"规则库(&R)", "规则库...(&R),-,在线升级...(&U),自动升级设置...(&E),-,"
                       "获得当前控制台的规则库版本(&V)"},
        {"日志分析(&A)", "日志分析(&A)"},
        {"工具(&T)", "ARP查询(&Q),Ping(&P)"},
        {"窗口(&W)", "对齐(&D),平铺(&P),~最小化(&M)"},
        {"帮助(&H)", "帮助(&H),-,澄岩数码主页,岚镜产品主页,岚镜产品升级,-,关于(&A)"},
    };
    const QList<QAction*> tops = mainWindow->menuBar()->actions();
    // The count is checked first so the loop below never indexes past the menu bar's actions.
    ASSERT_EQ(tops.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(tops[i]->text(), QString::fromUtf8(expected[i].first));
        EXPECT_EQ(Describe(tops[i]->menu()), QString::fromUtf8(expected[i].second))
            << expected[i].first;
    }
    const QMenu* filter = mainWindow->findChild<QMenu*>("MenuEventFilter");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->menuAction()->statusTip(), QStringLiteral("忽略所有发生的该事件"));
    EXPECT_EQ(mainWindow->findChild<QMenu*>("MenuConvertIP")->menuAction()->statusTip(),
              QStringLiteral("解析IP到机器名或域名的对应关系"));
}

TEST_F(MainWindowTest, ToolBarHoldsItsButtonsInOrder) {
    Make();
    auto* bar = mainWindow->findChild<QToolBar*>("toolBar");
    ASSERT_NE(bar, nullptr);
    QStringList names;
    // An entry whose action name does not start with Act or act is named after its embedded
    // widget, which is how the session button appears as sessionButton.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            names << "-";
        else if (QWidget* w = bar->widgetForAction(a);
                 w && !a->objectName().startsWith("Act") && !a->objectName().startsWith("act"))
            names << w->objectName();
        else
            names << a->objectName();
    }
    EXPECT_EQ(names.join(","),
              "ActRestartnetwork,ActDisconnect,-,ActLogAlyzer,-,ActArp,-,"
              "ActCascadeWindows,ActTileWindows,-,ActCustomWin,-,actAgent,actAlertMsg,-,"
              "sessionButton,-,ActHelp");
    QToolButton* session = mainWindow->SessionButton();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->toolTip(), QStringLiteral("显示当前的TCP SESSION 信息"));
    // Clicking the session button starts a companion program through the seam, which only records
    // the name.
    session->click();
    EXPECT_EQ(started, QStringList{"sv.exe"});
}

TEST_F(MainWindowTest, ActionsCarryCaptionCategoryAndShortcut) {
    Make();
    struct Row {
        const char* name;
        const char* caption;
        const char* category;
        const char* keys;
    };
    // An empty category or key string means the action is expected to have none.
    const Row rows[] = {
        {"ActStartAgent", "启动探测器", "AgentState", "Ctrl+S"},
        {"ActFlashAgentInfo", "刷新探测器信息", "AgentState", "F5"},
        {"ActDeleteAgent", "删除未使用探测器", "AgentState", "Del"},
        {"ActHelp", "帮助(&H)", "other", ""},
        {"actAlertMsg", "显示/隐藏日志信息窗口", "Displayfrm", ""},
        {"ActClearAllLog", "清除当前日志", "Displayfrm", "Ctrl+C"},
        {"ActCollapseAll", "收缩所有节点", "", "Ctrl+P"},
        {"ActCascadeWindows", "对齐(&D)", "", ""},
    };
    for (const Row& r : rows) {
        QAction* a = action(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption)) << r.name;
        EXPECT_EQ(a->property("category").toString(), QString::fromUtf8(r.category)) << r.name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(r.keys)) << r.name;
    }
    // These three checks cover default states that the table does not: a hidden command, a checked
    // choice and a status tip.
    EXPECT_FALSE(action("ActDirectRunCmd")->isVisible());
    EXPECT_TRUE(action("ActGetMacName")->isChecked());
    EXPECT_EQ(action("ActOnline")->statusTip(), QStringLiteral("在线升级..."));
    EXPECT_EQ(mainWindow->windowTitle(), QStringLiteral("岚镜中央控制台"));
    EXPECT_EQ(mainWindow->findChild<SideBarWidget*>("sideBar")->width(), MainWindow::kSideBarWidth);
}

// The link up or down, a detector selected or not, an alert row selected or not.
// Every short-cut key runs exactly its own command: the alert window's keys while the focus is
// in the alert window, the detector window's while it is in the detector window, the frame's
// anywhere. Keys that two commands share (Ctrl+C, Ctrl+E, Ctrl+P) never reach both.
TEST_F(MainWindowTest, EveryShortcutKeyRunsExactlyItsCommand) {
    Make();
    // The window must be shown and active, because Qt delivers window-scoped shortcuts only to the
    // active window.
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    QWidget* alertFocus = alerts()->Tree();
    QWidget* detectorFocus = nullptr;
    // Only a visible tree of the detector pane can take focus, so the last visible one is used.
    for (QTreeWidget* view : detectors()->findChildren<QTreeWidget*>())
        if (view->isVisible())
            detectorFocus = view;
    ASSERT_TRUE(alertFocus && detectorFocus);

    QHash<QAction*, int> fired;
    for (QAction* a : mainWindow->Actions().All())
        QObject::connect(a, &QAction::triggered, [&fired, a] { ++fired[a]; });

    int pressed = 0;
    for (const ActionDef& def : MainActionDefs()) {
        // *def.shortcut is the first character of the key text, so an empty string skips actions
        // without a key.
        if (!*def.shortcut)
            continue;
        QAction* a = action(def.name);
        // Qt ignores the shortcut of a disabled or hidden action, so each action is forced on
        // before its key is tried and the idle state cannot hide a miss.
        a->setEnabled(true);
        a->setVisible(true);
        // Detector-scoped keys are pressed in the detector tree and every other key in the alert
        // tree. That also covers frame keys, which must work anywhere.
        QWidget* focus = def.scope == ShortcutScope::DetectorWindow ? detectorFocus : alertFocus;
        focus->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(focus->hasFocus()) << def.name;
        // Cleared for each key, so the size check counts only the actions this one press
        // triggered. A size of one proves a shared key reached a single command.
        fired.clear();
        const QKeyCombination keys = a->shortcut()[0];
        QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(fired.value(a), 1) << def.name << " " << def.shortcut;
        EXPECT_EQ(fired.size(), 1) << def.name << " " << def.shortcut;
        ++pressed;
    }
    // At least 15 keys must be tried, so an emptied definition list cannot pass unnoticed.
    EXPECT_GE(pressed, 15);
    EXPECT_TRUE(action("ActScreenLock")->shortcut().isEmpty());
}

TEST_F(MainWindowTest, IdleStateFollowsLinkAndSelections) {
    Make();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // One detector and one alert row exist so each case can either select a row or clear the
    // selection.
    detectors()->AddDetector({"10.0.0.1", 1, 7});
    alerts()->OnAlert({0x0100000A, 1, "body"});

    struct Case {
        bool linked;
        bool detectorSelected;
        bool alertSelected;
    };
    // Two unlinked cases come before two linked ones, and within each link state both selections
    // take each value.
    const Case cases[] = {
        {false, true, false}, {false, false, true}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linked << c.detectorSelected << c.alertSelected);
        if (c.linked) {
            // A local listening server is enough for ConnectLink to succeed. Nothing is read from
            // it.
            mainWindow->Link().SetService("127.0.0.1", server.serverPort());
            ASSERT_TRUE(mainWindow->Link().ConnectLink());
            ASSERT_TRUE(mainWindow->Link().IsConnected());
        } else {
            mainWindow->Link().Disconnect();
        }
        detectors()->SelectRow(c.detectorSelected ? 0 : -1);
        alerts()->Tree()->setCurrentItem(c.alertSelected ? alerts()->Tree()->topLevelItem(0)
                                                         : nullptr);
        // The checks follow an explicit UpdateIdleState call after the inputs change.
        mainWindow->UpdateIdleState();

        for (const char* name : DetectorCommandNames())
            EXPECT_EQ(action(name)->isEnabled(), c.linked && c.detectorSelected) << name;
        EXPECT_EQ(action("ActRestartnetwork")->isEnabled(), !c.linked);
        EXPECT_EQ(action("ActDisconnect")->isEnabled(), c.linked);
        EXPECT_EQ(action("ActAddAgent")->isEnabled(), c.linked);
        EXPECT_EQ(action("actDetailMsg")->isEnabled(), c.alertSelected);
        for (const char* name : EventFilterCommandNames())
            EXPECT_EQ(action(name)->isEnabled(), c.alertSelected) << name;
    }
    mainWindow->Link().Disconnect();
}

TEST_F(MainWindowTest, IdleStateFillsStatusAndChecksVisibleWindows) {
    Make();
    mainWindow->UpdateIdleState();
    EXPECT_EQ(mainWindow->StatusText(0), QStringLiteral("就绪"));
    EXPECT_TRUE(action("actAgent")->isChecked());
    EXPECT_TRUE(action("actAlertMsg")->isChecked());

    // A text set by ShowStatusText replaces the ready text and is kept across the next idle
    // update.
    mainWindow->ShowStatusText("连接TOI失败");
    // With 0 the message hides the alert window, and with 1 the detector window, as this test and
    // the next one show.
    SendWindowMessage(mainWindow.get(), WM_HIDE_CHILD, {}, 0);
    mainWindow->UpdateIdleState();
    EXPECT_EQ(mainWindow->StatusText(0), QStringLiteral("连接TOI失败"));
    EXPECT_TRUE(mainWindow->AlertSubWindow()->isHidden());
    EXPECT_FALSE(mainWindow->DetectorSubWindow()->isHidden());
    EXPECT_FALSE(action("actAlertMsg")->isChecked());
    EXPECT_TRUE(action("actAgent")->isChecked());
}

TEST_F(MainWindowTest, HideChildHidesTheNamedWindowAndShowCommandBringsItBack) {
    Make();
    SendWindowMessage(mainWindow.get(), WM_HIDE_CHILD, {}, 1);
    EXPECT_TRUE(mainWindow->DetectorSubWindow()->isHidden());
    EXPECT_FALSE(mainWindow->AlertSubWindow()->isHidden());
    action("actAgent")->trigger();
    EXPECT_FALSE(mainWindow->DetectorSubWindow()->isHidden());

    // The child's own close button only hides it, through the same message.
    mainWindow->AlertSubWindow()->close();
    // Processing events lets the close be handled before the checks. The sub-window must still
    // exist afterwards, only hidden.
    QCoreApplication::processEvents();
    ASSERT_NE(mainWindow->AlertSubWindow(), nullptr);
    EXPECT_TRUE(mainWindow->AlertSubWindow()->isHidden());
}

// The detector window gets room for a chart (40%, at least 340 pixels while the alert window
// keeps 200); a hidden window leaves the whole area to the other.
TEST(ChildLayoutRule, DetectorRoomAndHiddenWindows) {
    struct Case {
        QSize area;
        bool alertShown, detectorShown;
        QRect alert, detector; // only the shown windows are compared
    };
    // Worked numbers. At 1500x900, 40% of 900 is 360, above 340, so the detector window starts at
    // 540. At 1000x700, 40% is 280, so the minimum of 340 applies and the alert window keeps 360.
    // At 640x450, 340 would leave the alert window only 110, so the alert window keeps 200 and the
    // detector window gets the remaining 250.
    const Case cases[] = {
        {{1500, 900}, true, true, {0, 0, 1500, 540}, {0, 540, 1500, 360}},
        {{1000, 700}, true, true, {0, 0, 1000, 360}, {0, 360, 1000, 340}},
        {{640, 450}, true, true, {0, 0, 640, 200}, {0, 200, 640, 250}},
        {{1500, 900}, true, false, {0, 0, 1500, 900}, {}},
        {{1500, 900}, false, true, {}, {0, 0, 1500, 900}},
    };
    for (const Case& c : cases) {
        // The visibility flags are passed here. TileLaysChildrenOut... uses the size-only form for
        // both windows shown.
        const ChildLayout layout = ChildLayout::Compute(c.area, c.alertShown, c.detectorShown);
        if (c.alertShown) {
            EXPECT_EQ(layout.alert, c.alert) << c.area.width() << "x" << c.area.height();
        }
        if (c.detectorShown) {
            EXPECT_EQ(layout.detector, c.detector) << c.area.width() << "x" << c.area.height();
        }
    }
}

TEST_F(MainWindowTest, TileLaysChildrenOutAgainAndAHiddenChildLeavesItsSpace) {
    Make();
    for (QSize size : {QSize(1000, 800), QSize(1280, 600)}) {
        mainWindow->resize(size);
        QCoreApplication::processEvents();
        // The detector window is first moved out of place, so a match afterwards proves tiling set
        // the geometry.
        mainWindow->DetectorSubWindow()->setGeometry(5, 5, 100, 100);
        action("ActTileWindows")->trigger();
        const ChildLayout want = ChildLayout::Compute(mainWindow->MdiArea()->viewport()->size());
        EXPECT_EQ(mainWindow->AlertSubWindow()->geometry(), want.alert);
        EXPECT_EQ(mainWindow->DetectorSubWindow()->geometry(), want.detector);
    }
    action("actAgent")->trigger(); // hides the detector window
    ASSERT_TRUE(mainWindow->DetectorSubWindow()->isHidden());
    // With the detector window hidden, the alert window fills the whole viewport.
    EXPECT_EQ(mainWindow->AlertSubWindow()->geometry(),
              QRect(QPoint(0, 0), mainWindow->MdiArea()->viewport()->size()));
    action("actAgent")->trigger();
    // Shown again, the detector window returns to its computed place rather than its last one.
    EXPECT_EQ(mainWindow->DetectorSubWindow()->geometry(),
              ChildLayout::Compute(mainWindow->MdiArea()->viewport()->size()).detector);
}

// Every tool-bar command and side-bar entry has an icon of the theme, no two alike; the side
// bar's captions stand on one line in their cells; the filter count fits its status panel.
TEST_F(MainWindowTest, IconsAreDistinctAndCaptionsWhole) {
    // The theme must be selected before Make so the window's icons come from it.
    ASSERT_TRUE(IconTheme::Use(dir.path())) << "the icon theme is installed by ./run setup";
    Make();
    // Icons are compared as 32x32 images, since two QIcon objects can differ while drawing the
    // same picture.
    const auto image = [](const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); };
    const auto expectDistinct = [&](const QList<std::pair<QString, QIcon>>& icons) {
        for (qsizetype i = 0; i < icons.size(); ++i) {
            EXPECT_FALSE(icons[i].second.isNull()) << icons[i].first.toStdString();
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_NE(image(icons[i].second), image(icons[j].second))
                    << icons[i].first.toStdString() << " looks like "
                    << icons[j].first.toStdString();
        }
    };

    QList<std::pair<QString, QIcon>> tools;
    for (QAction* a : mainWindow->findChild<QToolBar*>("toolBar")->actions())
        if (!a->isSeparator() && a->isVisible() && !qobject_cast<QWidgetAction*>(a))
            tools.append({a->objectName(), a->icon()});
    tools.append({"session", mainWindow->SessionButton()->icon()});
    EXPECT_GE(tools.size(), 11);
    expectDistinct(tools);

    QList<std::pair<QString, QIcon>> entries;
    SideBarWidget* bar = mainWindow->SideBar();
    for (int section = 0; section < bar->SectionCount(); ++section) {
        auto* list = bar->findChild<QListWidget*>(QStringLiteral("SideBarItems%1").arg(section));
        ASSERT_NE(list, nullptr);
        QFont bold = list->font();
        bold.setBold(true); // the chosen item's caption is bold
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            entries.append({item->text(), item->icon()});
            // Measured in bold, the widest form a caption takes, and with 4 pixels of the cell
            // left free.
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(item->text()),
                      SideBarWidget::kCellWidth - 4)
                << item->text().toStdString();
        }
    }
    EXPECT_EQ(entries.size(), 26);
    expectDistinct(entries);
    EXPECT_LE(SideBarWidget::kCellWidth, MainWindow::kSideBarWidth);

    // Panel 3 must be wide enough for the filter count with a five-digit number.
    QLabel* filterPanel = mainWindow->StatusPanel(3);
    EXPECT_GE(filterPanel->contentsRect().width(),
              filterPanel->fontMetrics().horizontalAdvance(
                  QStringLiteral("共加载了12345条事件过滤规则")));
}

// Every path of the close query, and what the close steps leave on disk.
// A companion program that is missing is reported by name; the parameter set-up tool that the
// console started keeps the console from closing for as long as it runs.
TEST_F(MainWindowTest, CompanionProgramsAreReportedAndTheSetupToolIsTracked) {
    const QString gate = dir.filePath("gate");
    QDir(dir.path()).mkpath("bin");
    QFile tool(dir.filePath("bin/cfgdesk"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // bin/cfgdesk is written as a shell script that loops until the gate file exists, so the test
    // decides when the tool ends.
    tool.write("#!/bin/sh\nwhile [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.05; done\n");
    tool.close();
    // Owner execute permission lets the console start the script as a program.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Make([](ShellSeams& seams) {
        // With both seams null, the window starts and tracks a real process instead of asking the
        // fixture.
        seams.startCompanion = nullptr;
        seams.setupToolOpen = nullptr;
    });

    action("ActArp")->trigger(); // bin/nbrlook does not exist
    ASSERT_EQ(box->Seen().size(), 1u);
    // The message names the missing program by its full native path.
    EXPECT_TRUE(box->Seen()[0].text.contains(QDir::toNativeSeparators(dir.filePath("bin/nbrlook"))))
        << box->Seen()[0].text.toStdString();
    box->Clear();

    action("actSetup")->trigger();
    EXPECT_TRUE(box->Seen().empty());
    // While the tool runs, the close query refuses and shows the message asking for the set-up
    // window to be closed.
    EXPECT_FALSE(mainWindow->CloseQuery());
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QStringLiteral("请关闭参数设置界面"));

    QFile(gate).open(QIODevice::WriteOnly);
    // Once the gate exists the script ends, but the console may notice only later, so the query is
    // retried until the refusal stops. The queued No answers the exit question, so the window
    // never actually closes.
    ASSERT_TRUE(test::WaitFor([&] {
        box->Clear();
        box->QueueAnswer(MessageBox::Answer::No);
        mainWindow->CloseQuery();
        return box->Seen().empty() || box->Seen()[0].text != QStringLiteral("请关闭参数设置界面");
    }));
}

// Help always shows a page: the topic, else the index, else the list of what is installed. The
// window has its own title, opens over the main window, belongs to a modal dialog that asks
// for it (or the dialog would block it) and closes from its own button.
TEST_F(MainWindowTest, HelpShowsAPageOverTheWindowThatAskedForIt) {
    // topics.txt maps topic numbers to pages. 1001 is the only page written, and the checks show
    // that topic 107, which is not listed, falls back to it as the index.
    QDir(dir.path()).mkpath("help/consolehelp/html/install");
    QFile index(dir.filePath("help/consolehelp/topics.txt"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("1001 html/install/1001.html\n102 html/install/102.html\n");
    index.close();
    QFile page(dir.filePath("help/consolehelp/html/install/1001.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Index</title></head><body>INDEX PAGE</body></html>");
    page.close();
    Make();
    mainWindow->setGeometry(100, 100, 1000, 800);
    mainWindow->show();

    mainWindow->ShowHelpTopic(107); // not installed: the index
    auto* help = mainWindow->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->Browser()->toPlainText().contains("INDEX PAGE"));
    EXPECT_TRUE(help->windowTitle().startsWith(QStringLiteral("岚镜中央控制台 帮助")));
    // Centres within 40 pixels of each other, by Manhattan distance, count as opening over the
    // main window.
    EXPECT_LT(
        (help->frameGeometry().center() - mainWindow->frameGeometry().center()).manhattanLength(),
        40);

    QFile::remove(page.fileName()); // neither topic nor index: the installed list, never nothing
    help->ShowTopicOrIndex(107, MainWindow::kHelpContext);
    EXPECT_FALSE(help->Browser()->toPlainText().trimmed().isEmpty());

    help->findChild<QPushButton*>("closeButton")->click();
    QApplication::processEvents();
    // Closing schedules a deferred deletion, so those posted events are delivered before checking
    // that the window is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainWindow->findChild<HelpWindow*>(), nullptr);

    QDialog modal(mainWindow.get());
    // The call runs from inside exec, while the dialog is modal, so the help window must be
    // created as the dialog's child to be usable at all.
    QTimer::singleShot(0, &modal, [&] {
        mainWindow->ShowHelpTopic(102);
        EXPECT_NE(modal.findChild<HelpWindow*>(), nullptr);
        modal.reject();
    });
    modal.exec();
}

TEST_F(MainWindowTest, CloseQueryPaths) {
    struct Case {
        const char* what;
        bool deny = false;
        bool setupOpen = false;
        int detectorCount = 0;
        bool askFlag = true;
        ExitQueryDialog::Choice choice = ExitQueryDialog::Choice::Cancel;
        bool dontAsk = false;
        MessageBox::Answer yesNo = MessageBox::Answer::Yes;
        // expectations
        bool closes;
        int saveQuestions;
        const char* boxText; // "" for no box
        bool savesDetectors = false;
    };
    const char* question =
        "确定退出控制台吗？\r\n退出控制台后所有的日志仍然在后台记录，日志数据不会丢失";
    using C = ExitQueryDialog::Choice;
    // Trace of the cases. With no detectors the yes/no exit question decides. With detectors and
    // the ask flag on, the save dialog replaces it and its choice decides. With the flag off, the
    // exit question returns. A denied right or an open set-up tool stops the close before either
    // question.
    const Case cases[] = {
        {"empty table, yes", false, false, 0, true, C::Cancel, false, MessageBox::Answer::Yes, true,
         0, question},
        {"empty table, no", false, false, 0, true, C::Cancel, false, MessageBox::Answer::No, false,
         0, question},
        {"no right", true, false, 2, true, C::Save, false, MessageBox::Answer::Yes, false, 0,
         "没有关闭控制台的权限"},
        {"set-up tool open", false, true, 2, true, C::Save, false, MessageBox::Answer::Yes, false,
         0, "请关闭参数设置界面"},
        {"cancel", false, false, 2, true, C::Cancel, false, MessageBox::Answer::Yes, false, 1, ""},
        {"save, ask no more", false, false, 2, true, C::Save, true, MessageBox::Answer::Yes, true,
         1, "", true},
        {"do not save", false, false, 2, true, C::DontSave, false, MessageBox::Answer::Yes, true, 1,
         ""},
        {"question switched off", false, false, 2, false, C::Save, false, MessageBox::Answer::Yes,
         true, 0, question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rights->denied = c.deny ? QSet<QString>{"关闭控制台"} : QSet<QString>{};
        setupToolOpen = c.setupOpen;
        saveChoice = c.choice;
        saveDontAsk = c.dontAsk;
        saveQuestions = 0;
        // The file is removed before each case, so its existence afterwards shows whether the
        // close steps ran.
        QFile::remove(dir.filePath("etc/console.conf"));
        Make();
        for (int i = 0; i < c.detectorCount; ++i)
            detectors()->AddDetector({QString("10.0.0.%1").arg(i + 1), 1, 7});
        mainWindow->Settings().bisquerywinshowonexit = c.askFlag;
        // Only a No is queued. Every case that queues nothing expects the Yes outcome.
        if (c.yesNo == MessageBox::Answer::No)
            box->QueueAnswer(c.yesNo);

        EXPECT_EQ(mainWindow->close(), c.closes);
        EXPECT_EQ(saveQuestions, c.saveQuestions);
        const QStringList shown = boxTexts();
        if (*c.boxText) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0], QStringLiteral("信息|") + QString::fromUtf8(c.boxText));
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(";").toStdString();
        }
        QFile conf(dir.filePath("etc/console.conf"));
        EXPECT_EQ(conf.exists(), c.closes);
        if (c.closes) {
            ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
            const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(conf.readAll());
            EXPECT_EQ(text.contains("<agentitem agentitemip=\"10.0.0.2\""), c.savesDetectors);
            // The ask flag is written as 0 when don't-ask was ticked or the flag was already off.
            EXPECT_EQ(text.contains("<bisquerywinshowonexit value=\"0\""), c.dontAsk || !c.askFlag);
            // A completed close also leaves a log folder and puts the exit entry on top of the
            // system log view.
            EXPECT_TRUE(QDir(dir.filePath("log")).exists());
            const QTreeWidgetItem* top = detectors()->SystemLogView()->topLevelItem(0);
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->text(1), QStringLiteral("控制台退出运行"));
        }
    }
}

TEST_F(MainWindowTest, RightsGateTheirCommands) {
    struct Case {
        const char* action;
        const char* right;
        const char* effect; // companion program or command name
    };
    const Case cases[] = {
        {"ActLogAlyzer", "启动日志分析", "Tallyglass.exe"},
        {"ActOnline", "启动在线升级", "rulepull.exe"},
        {"ActStartAgent", "启动探测器", "ActStartAgent"},
        {"ActStopAgent", "停止探测器", "ActStopAgent"},
        {"ActLocalRuleEdit", "启动规则编辑", "ActLocalRuleEdit"},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString right = QString::fromUtf8(c.right);
        for (bool granted : {false, true}) {
            // Each command is tried first with its right denied, then granted. The refusal text is
            // built from the right's name.
            rights->denied = granted ? QSet<QString>{} : QSet<QString>{right};
            started.clear();
            commands->ran.clear();
            box->Clear();
            // Forced on so that the idle state cannot be what stops the command.
            action(c.action)->setEnabled(true);
            action(c.action)->trigger();
            // Companion starts and approved commands are merged, so exactly one effect of either
            // kind is expected.
            const QStringList effects = started + commands->ran;
            if (granted) {
                EXPECT_EQ(effects, QStringList{QString::fromUtf8(c.effect)});
                EXPECT_TRUE(box->Seen().empty());
            } else {
                EXPECT_TRUE(effects.isEmpty());
                ASSERT_EQ(box->Seen().size(), 1u);
                EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("信息"));
                EXPECT_EQ(box->Seen()[0].text, "没有" + right + "的权限");
            }
        }
    }
}

TEST_F(MainWindowTest, WhileACommandWaitsOtherCommandsAndTheExitAreRefused) {
    struct Case {
        const char* action;
        bool refused;
    };
    const Case cases[] = {
        {"ActStartAgent", true},     {"ActFlashAgentInfo", true}, {"ActLocalRuleEdit", true},
        {"ActRestartnetwork", true}, {"ActLogAlyzer", true},      {"ActTileWindows", false},
        {"ActUseIP", false},
    };
    const QString busy =
        QStringLiteral("入侵侦测系统|前一个操作尚未完成，请等待其运行完毕再进行本操作");
    const QString exitBusy = QStringLiteral("信息|操作尚未完成，请等待其运行完毕再退出控制台");
    Make();
    mainWindow->Settings().bisquerywinshowonexit = false;
    QStringList ranMeanwhile;
    QStringList startedMeanwhile;
    QStringList shownMeanwhile;
    bool closedMeanwhile = true;
    // Only the stop command waits. Its handler schedules the other attempts 20 ms ahead and then
    // pauses 300 ms, so they all run while the stop is still in progress.
    commands->onRun = [&](const QString& name) {
        if (name != QLatin1String("ActStopAgent"))
            return;
        // The command waits for its detector; the operator tries other things meanwhile.
        QTimer::singleShot(20, mainWindow.get(), [&] {
            for (const Case& c : cases) {
                action(c.action)->setEnabled(true);
                action(c.action)->trigger();
            }
            closedMeanwhile = mainWindow->close();
            ranMeanwhile = commands->ran;
            startedMeanwhile = started;
            shownMeanwhile = boxTexts();
        });
        EventLoopWait::Pause(300);
    };
    action("ActStopAgent")->setEnabled(true);
    action("ActStopAgent")->trigger();

    EXPECT_EQ(ranMeanwhile, QStringList{"ActStopAgent"});
    EXPECT_TRUE(startedMeanwhile.isEmpty());
    QStringList expected;
    for (const Case& c : cases)
        if (c.refused)
            expected << busy;
    // The exit refusal comes last because close is tried after every command.
    expected << exitBusy;
    EXPECT_EQ(shownMeanwhile, expected);
    EXPECT_FALSE(closedMeanwhile);
    // No settings file means the refused close ran none of its steps.
    EXPECT_FALSE(QFile::exists(dir.filePath("etc/console.conf")));

    // Once the wait is over, both go through.
    box->Clear();
    action("ActStartAgent")->trigger();
    EXPECT_EQ(commands->ran.last(), "ActStartAgent");
    // The exit question still appears although bisquerywinshowonexit is off, because there are no
    // detectors, matching the empty-table case of CloseQueryPaths.
    EXPECT_TRUE(mainWindow->close());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral(
                              "信息|确定退出控制台吗？\r\n退出控制台后所有的日志仍然在后台记录，"
                              "日志数据不会丢失")});
}

TEST_F(MainWindowTest, TheExitPauseLetsEventsThrough) {
    // A 300 ms pause with a 10 ms ticker. At least five ticks prove that the pause keeps running
    // events rather than blocking.
    Make([](ShellSeams& s) { s.exitPauseMs = 300; });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    mainWindow->CloseWithoutQuestions();
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(QFile::exists(dir.filePath("etc/console.conf")));
}

// Builds an 88-byte zeroed record with three little-endian 32-bit values at offsets 76, 80 and 84.
// OnCopyData kind 1 applies these as group count, alert count and clock sync.
QByteArray AlertLimitsRecord(quint32 groups, quint32 alerts, quint32 clockSync) {
    QByteArray record(88, '\0');
    qToLittleEndian(groups, record.data() + 76);
    qToLittleEndian(alerts, record.data() + 80);
    qToLittleEndian(clockSync, record.data() + 84);
    return record;
}

TEST_F(MainWindowTest, CopyDataRecordsChangeSettings) {
    Make();
    mainWindow->OnCopyData(1, AlertLimitsRecord(3, 200, 1));
    // A group count of 3 is raised to 5, and the alert pane receives the same raised value.
    EXPECT_EQ(mainWindow->Settings().alertmsggroupcount, 5);
    EXPECT_EQ(mainWindow->Settings().alertmsgcount, 200);
    EXPECT_TRUE(mainWindow->Settings().agentclocksync);
    EXPECT_EQ(alerts()->GroupCount(), 5);
    EXPECT_EQ(alerts()->AlertCount(), 200);

    mainWindow->OnCopyData(1, AlertLimitsRecord(40, 2, 0).left(80)); // too short: ignored
    EXPECT_EQ(mainWindow->Settings().alertmsggroupcount, 5);

    // Kind 2 carries an address text. Only the part before the NUL is used, and an address that
    // does not parse leaves the previous bind address in place.
    mainWindow->OnCopyData(2, QByteArray("10.1.2.3\0tail", 13));
    EXPECT_EQ(mainWindow->Link().BindAddress(), 0x0A010203u);
    mainWindow->OnCopyData(2, "10.1.2.300");
    EXPECT_EQ(mainWindow->Link().BindAddress(), 0x0A010203u);

    // Without a log store, kinds 0 and 3 change nothing.
    mainWindow->OnCopyData(0, {});
    mainWindow->OnCopyData(3, {});
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_FALSE(mainWindow->HasLogStore());
}

// The store is opened once at construction and again for each kind 3 record. A failed reopen drops
// the store and reports it once, after which kind 3 opens nothing.
TEST_F(MainWindowTest, CopyDataReopensTheLogStore) {
    int opens = 0;
    bool failNext = false;
    Make([&](ShellSeams& s) {
        s.openLogStore = [&](const QString&) -> std::unique_ptr<SystemLogStore> {
            ++opens;
            if (failNext)
                return nullptr;
            return std::make_unique<FakeStore>();
        };
    });
    ASSERT_TRUE(mainWindow->HasLogStore());
    mainWindow->OnCopyData(3, {});
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(mainWindow->HasLogStore());
    failNext = true;
    mainWindow->OnCopyData(3, {});
    EXPECT_FALSE(mainWindow->HasLogStore());
    EXPECT_EQ(boxTexts(), QStringList{"入侵侦测系统|初使化系统数据库失败，停止记录系统日志"});
    mainWindow->OnCopyData(3, {}); // no store any more: nothing
    EXPECT_EQ(opens, 3);
}

TEST_F(MainWindowTest, WindowMessagesOfTheFrame) {
    Make();
    SendWindowMessage(mainWindow.get(), WM_CREATE_PROGRESS);
    ASSERT_NE(mainWindow->ProgressBar(), nullptr);
    // The progress bar is placed in status panel 1, with a maximum of 100.
    EXPECT_EQ(mainWindow->ProgressBar()->parentWidget(),
              static_cast<QWidget*>(mainWindow->StatusPanel(1)));
    EXPECT_EQ(mainWindow->ProgressBar()->maximum(), 100);

    SendWindowMessage(mainWindow.get(), WM_INFO_OPENSTATE, {}, 1);
    EXPECT_TRUE(mainWindow->IsWaitingBoxOpen());
    SendWindowMessage(mainWindow.get(), WM_INFO_OPENSTATE, {}, 0);
    EXPECT_FALSE(mainWindow->IsWaitingBoxOpen());

    // The closed message clears the link's transfer flag.
    mainWindow->Link().transferBusy = true;
    SendWindowMessage(mainWindow.get(), WM_INFO_CLOSED);
    EXPECT_FALSE(mainWindow->Link().transferBusy);

    // Each pair is a blink step and the session image expected after it.
    const std::pair<int, int> blink[] = {{1024, 9}, {3, 9}, {2, 11}, {0, 11}};
    for (auto [step, image] : blink) {
        SendWindowMessage(mainWindow.get(), WM_SESSION_BLINK, {}, step);
        EXPECT_EQ(mainWindow->SessionImage(), image) << step;
    }

    // Of these four message numbers, the last is not passed on as a command message.
    for (int n : {1126, 1153, 1158, 1129})
        SendWindowMessage(mainWindow.get(), n, {0x0A000001, 1, 7});
    EXPECT_EQ(commands->messages, (QList<int>{1126, 1153, 1158}));
}

TEST_F(MainWindowTest, SystemLogGoesToStoreAndOnTopOfTheView) {
    auto store = std::make_unique<FakeStore>();
    auto written = store->written;
    // The store is moved out on the first open, so the window gets the one whose written list the
    // test still holds.
    auto handed = std::make_shared<std::unique_ptr<SystemLogStore>>(std::move(store));
    Make([handed](ShellSeams& s) {
        s.openLogStore = [handed](const QString&) { return std::move(*handed); };
    });
    // Entries are shown newest first: the second write sits at row 0 and the first below it.
    mainWindow->WriteSystemLog(1, "first");
    mainWindow->WriteSystemLog(2, "重新连接网络");
    ASSERT_EQ(written->size(), 2);
    const SysLogEntry& e = written->at(1);
    EXPECT_EQ(e.danger, 2);
    EXPECT_EQ(e.source, QStringLiteral("中央控制台"));
    EXPECT_EQ(e.user, QStringLiteral("operator1"));
    EXPECT_EQ(e.message, QStringLiteral("重新连接网络"));
    const QTreeWidgetItem* top = detectors()->SystemLogView()->topLevelItem(0);
    EXPECT_EQ(top->text(1), QStringLiteral("重新连接网络"));
    EXPECT_EQ(top->text(2), QStringLiteral("中央控制台"));
    // Column 0 holds the time, with no zero padding on month, day and hour.
    EXPECT_TRUE(QDateTime::fromString(top->text(0), "yyyy-M-d H:mm:ss").isValid());
    EXPECT_EQ(detectors()->SystemLogView()->topLevelItem(1)->text(1), "first");
}

TEST_F(MainWindowTest, TimerBroadcastsTheInformationRequest) {
    Make();
    auto* timer = mainWindow->findChild<QTimer*>("broadcastTimer");
    ASSERT_NE(timer, nullptr);
    // 300000 ms is five minutes.
    EXPECT_EQ(timer->interval(), 300000);
    EXPECT_TRUE(timer->isActive());

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    mainWindow->Link().SetService("127.0.0.1", server.serverPort());
    ASSERT_TRUE(mainWindow->Link().ConnectLink());
    // The connection is accepted before broadcasting, so the request has a peer to read from.
    ASSERT_TRUE(test::WaitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    mainWindow->BroadcastInfoRequest();
    QByteArray got;
    ASSERT_TRUE(test::WaitFor([&] {
        got += peer->readAll();
        // A blank line ends the request, so reading stops at the first CRLF CRLF.
        return got.contains("\r\n\r\n");
    }));
    EXPECT_TRUE(got.contains("type:3855\r\n")) << got.constData();
    EXPECT_TRUE(got.contains("dip:4294967294\r\n")) << got.constData();
    EXPECT_TRUE(got.contains("dobj:10\r\n")) << got.constData();
    mainWindow->Link().Disconnect();
}

TEST_F(MainWindowTest, SideBarItemsSwitchViewsAndShowTipsOnce) {
    Make();
    SideBarWidget* bar = mainWindow->SideBar();
    ASSERT_EQ(bar->SectionCount(), 6);

    // A section and item index select a detector page or an alert grouping, depending on the
    // section.
    bar->ChooseItem(0, 1); // system log page
    EXPECT_EQ(detectors()->Page(), 3);
    EXPECT_EQ(bar->SelectedItem(), 1);
    bar->ChooseItem(4, 7); // IPv6 traffic
    EXPECT_EQ(detectors()->Page(), 11);
    bar->ChooseItem(1, 1); // technique
    EXPECT_EQ(alerts()->Grouping(), 7);

    bar->ChooseItem(5, 0); // address book: does not stay selected
    EXPECT_EQ(bar->SelectedItem(), -1);
    EXPECT_EQ(alerts()->AddressBookRequests(), 1);

    commands->ran.clear();
    tipDontRemind = true;
    // With tipDontRemind set, the first choice shows the tip and clears bistipscustomalertinfo, so
    // the second choice shows none. Both choices still run ActCustomWin.
    bar->ChooseItem(2, 5); // custom
    bar->ChooseItem(2, 5);
    EXPECT_EQ(alerts()->Grouping(), 10);
    EXPECT_EQ(tips.size(), 1);
    EXPECT_FALSE(mainWindow->Settings().bistipscustomalertinfo);
    EXPECT_EQ(commands->ran, (QStringList{"ActCustomWin", "ActCustomWin"}));

    tipDontRemind = false;
    // With reminding left on, both intranet items show a tip, raising the count from 1 to 3, and
    // the flag stays set.
    bar->ChooseItem(3, 1); // intranet attack source
    bar->ChooseItem(3, 0);
    EXPECT_EQ(alerts()->Grouping(), 11);
    EXPECT_EQ(tips.size(), 3);
    EXPECT_TRUE(mainWindow->Settings().bistipslanalertinfo);
}

// Once on screen: child windows, the settings file, the rule reminder, the registration.
TEST_F(MainWindowTest, DeferredStartRestoresSettingsAndRegisters) {
    QDir(dir.path()).mkpath("template");
    // A template last updated 31 days ago makes the rule-age tip appear at start.
    WriteUtf16("template/default.template",
               "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n<rulever value=\"1\" />\r\n"
               "<lastupdate value=\"" +
                   FormatConsoleDateTime(QDateTime::currentDateTime().addDays(-31)) +
                   "\" />\r\n</root>");
    // enabledaddrbook 2 and alertgroupstate 5 are expected back as the address display and the
    // grouping. The agentitem line fills the detector pane.
    WriteUtf16("etc/console.conf",
               "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
               "<enabledaddrbook value=\"2\" />\r\n<alertgroupstate value=\"5\" />\r\n"
               "<agentitem agentitemip=\"10.0.0.9\" agentitemtype=\"1\" agentitemos=\"7\" />\r\n"
               "</root>");
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Child windows are left for the deferred start to create. HasDetectorWindow turning true
    // marks that step as done.
    createChildren = false;
    Make();
    mainWindow->SetServicePort(server.serverPort());
    tipDontRemind = true;
    PostWindowMessage(mainWindow.get(), WM_DEFERRED_START);
    ASSERT_TRUE(test::WaitFor([&] { return mainWindow->HasDetectorWindow(); }));

    EXPECT_EQ(detectors()->Detectors().size(), 1);
    EXPECT_EQ(alerts()->Grouping(), 5);
    EXPECT_TRUE(action("ActOPXBook")->isChecked());
    EXPECT_EQ(alerts()->AddressDisplay(), 2);
    EXPECT_EQ(tips, QStringList{RuleAgeTip::Text()});
    EXPECT_FALSE(mainWindow->Settings().bistipsruleexpire);
    EXPECT_EQ(detectors()->SystemLogView()->topLevelItem(0)->text(1), "控制台启动运行");
    // No detector is selected after start, so every detector command is off.
    for (const char* name : DetectorCommandNames())
        EXPECT_FALSE(action(name)->isEnabled()) << name;

    // The registration goes out on the connection made last.
    QByteArray got;
    // All accepted connections are drained because more than one may be made.
    QList<QTcpSocket*> peers;
    EXPECT_TRUE(test::WaitFor([&] {
        while (server.hasPendingConnections())
            peers << server.nextPendingConnection();
        for (QTcpSocket* peer : peers)
            got += peer->readAll();
        return got.contains("type:8\r\n");
    })) << got.constData();
    mainWindow->Link().Disconnect();
}

TEST_F(MainWindowTest, HelpMenuPagesAndAddressDisplay) {
    Make();
    // Each help-menu page goes through the openWebPage seam and must use https.
    for (const char* name : {"MenuMakerHome", "MenuProductHome", "MenuProductUpdate"})
        mainWindow->findChild<QAction*>(name)->trigger();
    ASSERT_EQ(opened.size(), 3);
    for (const QUrl& url : opened)
        EXPECT_EQ(url.scheme(), "https") << url.toString().toStdString();

    // Choosing the address-book display sets enabledaddrbook to 2 and unchecks the machine-name
    // choice.
    action("ActOPXBook")->trigger();
    EXPECT_EQ(mainWindow->Settings().enabledaddrbook, 2);
    EXPECT_EQ(alerts()->AddressDisplay(), 2);
    EXPECT_FALSE(action("ActGetMacName")->isChecked());

    action("actLockFrm")->trigger();
    EXPECT_TRUE(alerts()->IsFrozen());
    EXPECT_TRUE(action("actLockFrm")->isChecked());

    alerts()->OnAlert({0x0100000A, 1, "x"});
    // A single No is queued, so only the first of the two yes/no boxes is refused.
    box->QueueAnswer(MessageBox::Answer::No);
    action("actLockFrm")->trigger();
    alerts()->OnAlert({0x0100000A, 1, "x"});
    action("ActClearAllLog")->trigger();
    EXPECT_EQ(alerts()->Tree()->topLevelItemCount(), 1);
    action("ActClearAllLog")->trigger();
    EXPECT_EQ(alerts()->Tree()->topLevelItemCount(), 0);
    ASSERT_EQ(box->Seen().size(), 2u);
    EXPECT_EQ(box->Seen()[0].buttons, MessageBox::Yes | MessageBox::No);
}

} // namespace
