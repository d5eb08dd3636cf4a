/*
 * Tests for the custom alert condition, from matching rows to the wizard that edits it and the
 * commands that open it. Row and Condition build inputs from dotted addresses, and a table checks
 * MatchesCustomCondition against them. The condition is stored in ConsoleSettings and read back,
 * and the alert board filters its custom view with it. CustomViewWizard is driven page by page:
 * its buttons, its summary, and saving only after a yes. Last, the "ActCustomWin" action and the
 * side bar open the wizard modally, through timers that act on the active modal widget.
 */
#include "alerts/AlertBoard.h"
#include "alerts/AlertModes.h"
#include "alerts/CustomCondition.h"
#include "alerts/CustomViewWizard.h"
#include "alerts/CustomWinCommands.h"
#include "alerts/EventFilter.h"
#include "messaging/Addresses.h"
#include "public/ConsoleDateTime.h"
#include "shell/ConsoleSettings.h"
#include "shell/MainActions.h"
#include "shell/MainWindow.h"
#include "shell/SideBarWidget.h"
#include "shell/WidgetTestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace lk {
namespace {

// Registered at static initialisation so the widgets environment is in place before any test here
// runs.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// The dotted form that the condition treats as "any address", as the table and the wizard tests
// show.
const QString kAny = QStringLiteral("0.0.0.0");

// Builds a row with its three addresses in network byte order. Each argument must be a valid
// dotted address, because the optional from HostFromDotted is dereferenced unchecked.
AlertRow Row(quint32 groups, const char* src, const char* dst, const char* det) {
    AlertRow row;
    row.Groups = groups;
    auto net = [](const char* dotted) {
        return HostToNet(*HostFromDotted(QString::fromLatin1(dotted)));
    };
    row.SrcIP = net(src);
    row.DestIP = net(dst);
    row.LogHost = net(det);
    return row;
}

// Builds a condition whose addresses stay as text, so the tests can also pass values that are not
// addresses.
CustomCondition Condition(int severity, const char* src, const char* dst, const char* det) {
    CustomCondition c;
    c.severity = severity;
    c.source = QString::fromLatin1(src);
    c.destination = QString::fromLatin1(dst);
    c.detector = QString::fromLatin1(det);
    return c;
}

TEST(CustomCondition, MatchesByTheTable) {
    const struct {
        const char* what;
        CustomCondition condition;
        AlertRow row;
        bool matches;
    } cases[] = {
        {"any severity, this source", Condition(0, "10.0.0.1", "0.0.0.0", "0.0.0.0"),
         Row(2, "10.0.0.1", "1.2.3.4", "10.0.0.9"), true},
        {"any severity, other source", Condition(0, "10.0.0.1", "0.0.0.0", "0.0.0.0"),
         Row(2, "10.0.0.2", "1.2.3.4", "10.0.0.9"), false},
        {"high, high row", Condition(3, "0.0.0.0", "0.0.0.0", "0.0.0.0"),
         Row(0x4013, "1.1.1.1", "2.2.2.2", "3.3.3.3"), true},
        {"high, medium row", Condition(3, "0.0.0.0", "0.0.0.0", "0.0.0.0"),
         Row(2, "1.1.1.1", "2.2.2.2", "3.3.3.3"), false},
        {"low, low row", Condition(1, "0.0.0.0", "0.0.0.0", "0.0.0.0"),
         Row(1, "1.1.1.1", "2.2.2.2", "3.3.3.3"), true},
        {"low, severity 0 row", Condition(1, "0.0.0.0", "0.0.0.0", "0.0.0.0"),
         Row(0, "1.1.1.1", "2.2.2.2", "3.3.3.3"), false},
        {"this detector", Condition(0, "0.0.0.0", "0.0.0.0", "10.0.0.9"),
         Row(3, "1.1.1.1", "2.2.2.2", "10.0.0.9"), true},
        {"other detector", Condition(0, "0.0.0.0", "0.0.0.0", "10.0.0.9"),
         Row(3, "1.1.1.1", "2.2.2.2", "10.0.0.19"), false},
        {"this destination", Condition(0, "0.0.0.0", "2.2.2.2", "0.0.0.0"),
         Row(3, "1.1.1.1", "2.2.2.2", "3.3.3.3"), true},
        {"other destination", Condition(0, "0.0.0.0", "2.2.2.2", "0.0.0.0"),
         Row(3, "1.1.1.1", "2.2.2.3", "3.3.3.3"), false},
        {"not an address", Condition(0, "Host-A", "0.0.0.0", "0.0.0.0"),
         Row(3, "1.1.1.1", "2.2.2.2", "3.3.3.3"), false},
        {"not in dotted form", Condition(0, "1.1.1.01", "0.0.0.0", "0.0.0.0"),
         Row(3, "1.1.1.1", "2.2.2.2", "3.3.3.3"), false},
        {"never saved: nothing shows", CustomCondition{}, Row(3, "1.1.1.1", "2.2.2.2", "3.3.3.3"),
         false},
    };
    // The case name is streamed into the message, so a failure says which row of the table broke.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesCustomCondition(c.condition, c.row), c.matches) << c.what;
}

TEST(CustomCondition, TravelsThroughTheSettings) {
    ConsoleSettings settings;
    // Fresh settings give severity 0, an empty source and firstRun set, the state the later tests
    // call never saved.
    const CustomCondition fresh = CustomConditionOf(settings);
    EXPECT_EQ(fresh.severity, 0);
    EXPECT_TRUE(fresh.firstRun);
    EXPECT_TRUE(fresh.source.isEmpty());

    CustomCondition c = Condition(2, "10.0.0.1", "10.0.0.2", "10.0.0.3");
    // A 24-character source is stored cut to its first 19 characters, as the next checks on
    // customsip expect.
    c.source = QStringLiteral("123456789012345678901234");
    c.ruleId = 77;
    c.firstRun = false;
    StoreCustomCondition(c, settings);
    EXPECT_EQ(settings.customgroup, 2);
    EXPECT_EQ(settings.customsip, QStringLiteral("1234567890123456789"));
    EXPECT_EQ(settings.customdip, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(settings.customagent, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(settings.customruleid, 77);
    EXPECT_FALSE(settings.customwinfirstrun);
    // Reading back restores the destination, rule id and firstRun exactly. The source is not
    // compared, because it was cut when stored.
    const CustomCondition back = CustomConditionOf(settings);
    EXPECT_EQ(back.destination, c.destination);
    EXPECT_EQ(back.ruleId, 77);
    EXPECT_FALSE(back.firstRun);
}

// The board's custom view asks the settings' condition for every row.
TEST(CustomCondition, TheCustomViewShowsOnlyMatchingAlerts) {
    ConsoleSettings settings;
    AlertBoard board(std::make_shared<EventFilterList>());
    const QDateTime now(QDate(2026, 12, 12), QTime(17, 0, 0));
    board.SetReferenceNow(now);
    // The board gets a getter rather than a copy, so later edits to settings change which rows it
    // shows.
    AttachCustomCondition(board, [&settings] { return &settings; });
    board.SetGrouping(AlertGrouping::Custom);
    auto add = [&](const char* src) {
        AlertRecord r;
        r.SrcIP = HostToNet(*HostFromDotted(QString::fromLatin1(src)));
        r.Groups = 3;
        r.Actions = AlertAction::ShowOnConsole;
        r.LogDate = quint32(LocalWallClockSeconds(now));
        r.Msg = "probe";
        board.AddAlert(r, AlertOrigin{HostToNet(0x0A0A0001), 1}, "body");
    };
    add("10.0.0.1");
    // With fresh settings the source is empty, which is not an address, so nothing shows.
    EXPECT_EQ(board.Model().Root()->ChildCount(), 0) << "a never saved condition shows nothing";
    // Only the fields change here; customwinfirstrun is left as it is, yet the next matching row
    // shows.
    settings.customgroup = 0;
    settings.customsip = QStringLiteral("10.0.0.1");
    settings.customdip = kAny;
    settings.customagent = kAny;
    add("10.0.0.1");
    add("10.0.0.2");
    ASSERT_EQ(board.Model().Root()->ChildCount(), 1);
    EXPECT_EQ(board.Model().Root()->Child(0)->row.SrcIP, HostToNet(0x0A000001));
}

class CustomWizardTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so old must stay above wizard, which is built
    // from it. Its severity is 2, its destination is any address and its rule id is 5.
    CustomCondition old = [] {
        CustomCondition c = Condition(2, "10.0.0.1", "0.0.0.0", "10.0.0.9");
        c.ruleId = 5;
        return c;
    }();
    CustomViewWizard wizard{old};
    // Held for the fixture's lifetime so that any message box the wizard raises takes scripted
    // answers. With none queued it answers yes.
    test::ScopedScriptedBox box;

    QPushButton* Button(const char* name) { return wizard.findChild<QPushButton*>(name); }
    QLineEdit* Field(const char* name) { return wizard.findChild<QLineEdit*>(name); }
    // The item index is the severity button's id in the wizard's one button group, so item 2 means
    // severity 1, as SeverityOfItem shows.
    void ChooseItem(int item) { wizard.findChild<QButtonGroup*>()->button(item)->setChecked(true); }
};

// The wizard has four pages. Prior is disabled only on the first and Next only on the last, and
// the exit button's text changes only on the summary page.
TEST_F(CustomWizardTest, ButtonsFollowThePage) {
    EXPECT_TRUE(Button("btnHelp")->isHidden());
    const struct {
        bool prior, next;
        const char* last;
    } pages[] = {
        {false, true, "退出"}, {true, true, "退出"}, {true, true, "退出"}, {true, false, "确定"}};
    for (int page = 0; page < 4; ++page) {
        ASSERT_EQ(wizard.CurrentPage(), page);
        EXPECT_EQ(Button("btnPrior")->isEnabled(), pages[page].prior) << page;
        EXPECT_EQ(Button("btnNext")->isEnabled(), pages[page].next) << page;
        EXPECT_EQ(Button("btnExit")->text(), QString::fromUtf8(pages[page].last)) << page;
        // A click on the last page is harmless; the check after the loop shows the wizard stays on
        // page 3.
        Button("btnNext")->click();
    }
    EXPECT_EQ(wizard.CurrentPage(), 3) << "no page after the summary";
    Button("btnPrior")->click();
    EXPECT_EQ(wizard.CurrentPage(), 2);
    EXPECT_EQ(Button("btnExit")->text(), QStringLiteral("退出"));
}

TEST_F(CustomWizardTest, OpensOnTheConditionAndSummarisesTheChoice) {
    // Severity 2 maps to item 1, so the wizard opens with that button checked and the fields
    // filled from old.
    EXPECT_TRUE(wizard.findChild<QButtonGroup*>()->button(1)->isChecked()) << "severity 2";
    EXPECT_EQ(Field("ipSource")->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Field("ipAgent")->text(), QStringLiteral("10.0.0.9"));
    ChooseItem(2);
    // The destination is cleared to see how an empty field is summarised: as the any-address
    // wording, not as an address.
    Field("ipDest")->setText(QString());
    // Three steps from page 0 reach the summary page, where the text is built.
    for (int i = 0; i < 3; ++i)
        wizard.Next();
    EXPECT_EQ(wizard.findChild<QTextEdit*>("summaryText")->toPlainText(),
              QStringLiteral("危险程度\n  低危险程度\n\n源地址\n  10.0.0.1\n\n目的地址\n  "
                             "任意地址\n\n探测器地址\n  10.0.0.9"));
}

// Finish on pages 0, 1 or 2 discards the choice of item 2. The condition keeps old's severity 2
// and firstRun, and no question is asked.
TEST_F(CustomWizardTest, LeavingBeforeTheSummaryKeepsTheOldCondition) {
    for (int page = 0; page < 3; ++page) {
        CustomViewWizard w(old);
        for (int i = 0; i < page; ++i)
            w.Next();
        w.findChild<QButtonGroup*>()->button(2)->setChecked(true);
        w.Finish();
        EXPECT_FALSE(w.Saved()) << page;
        EXPECT_EQ(w.Condition().severity, 2);
        EXPECT_TRUE(w.Condition().firstRun);
    }
    EXPECT_TRUE(box->Seen().empty()) << "no question before the summary";
}

TEST_F(CustomWizardTest, SavesOnlyAfterAYes) {
    ChooseItem(2);
    Field("ipSource")->setText(QStringLiteral("192.168.1.7"));
    for (int i = 0; i < 3; ++i)
        wizard.Next();
    // Only one answer is queued, so the second wizard below gets the default yes.
    box->QueueAnswer(MessageBox::Answer::No);
    wizard.Finish();
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QStringLiteral("是否保存？"));
    EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("自定义条件"));
    EXPECT_EQ(box->Seen()[0].buttons, MessageBox::Yes | MessageBox::No);
    EXPECT_FALSE(wizard.Saved());
    // After a no the condition still holds old's source, not the typed 192.168.1.7.
    EXPECT_EQ(wizard.Condition().source, QStringLiteral("10.0.0.1"));

    CustomViewWizard again(old);
    again.findChild<QButtonGroup*>()->button(2)->setChecked(true);
    again.findChild<QLineEdit*>("ipSource")->setText(QStringLiteral("192.168.1.7"));
    again.findChild<QLineEdit*>("ipDest")->setText(QStringLiteral("10.1"));
    for (int i = 0; i < 3; ++i)
        again.Next();
    again.Finish(); // the scripted box answers yes
    ASSERT_TRUE(again.Saved());
    const CustomCondition& saved = again.Condition();
    // Item 2 saved as severity 1. The detector and rule id 5 come from old unchanged, and firstRun
    // is cleared by the save.
    EXPECT_EQ(saved.severity, 1);
    EXPECT_EQ(saved.source, QStringLiteral("192.168.1.7"));
    EXPECT_EQ(saved.destination, QStringLiteral("10.1.0.0"));
    EXPECT_EQ(saved.detector, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(saved.ruleId, 5);
    EXPECT_FALSE(saved.firstRun);
}

TEST(CustomWizardSeverity, ItemsAndSeverities) {
    // Severity 0 ("any") has no item of its own and opens on item 0, the same as severity 3.
    const std::pair<int, int> severityToItem[] = {{3, 0}, {2, 1}, {1, 2}, {0, 0}};
    for (auto [severity, item] : severityToItem)
        EXPECT_EQ(CustomViewWizard::SeverityItem(severity), item) << severity;
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ(CustomViewWizard::SeverityOfItem(item), 3 - item);
}

// "ActCustomWin" runs the wizard modally and saves into the settings once it is approved.
TEST(CustomWinCommandsTest, TheActionSavesIntoTheSettings) {
    QObject owner;
    const MainActions actions(&owner);
    ConsoleSettings settings;
    CustomWinCommands commands([&settings] { return &settings; }, [] { return nullptr; });
    commands.Connect(actions);
    test::ScopedScriptedBox box;
    bool driven = false;
    // The zero timer fires inside the modal loop of the wizard that the action opens, fills it in
    // and finishes it. driven shows it found the wizard.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<CustomViewWizard*>(QApplication::activeModalWidget());
        if (!w)
            return;
        driven = true;
        w->findChild<QButtonGroup*>()->button(0)->setChecked(true);
        w->findChild<QLineEdit*>("ipSource")->setText(QStringLiteral("0.0.0.0"));
        w->findChild<QLineEdit*>("ipDest")->setText(QStringLiteral("0.0.0.0"));
        w->findChild<QLineEdit*>("ipAgent")->setText(QStringLiteral("10.0.0.9"));
        for (int i = 0; i < 3; ++i)
            w->Next();
        w->Finish();
    });
    // The emit returns only after the modal wizard closes, so the settings can be checked straight
    // after.
    emit actions["ActCustomWin"]->approved();
    ASSERT_TRUE(driven);
    EXPECT_EQ(settings.customgroup, 3);
    EXPECT_EQ(settings.customsip, kAny);
    EXPECT_EQ(settings.customagent, QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(settings.customwinfirstrun);
}

// The side bar's custom view opens the wizard while no condition was ever saved, and the
// saved condition then drives the view.
TEST(CustomWinCommandsTest, SideBarOpensTheWizardUntilAConditionIsSaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::WriteLoopbackClassConf(dir.path()));
    MainWindow* mainWindowPtr = nullptr;
    // The getter reads through a pointer that is set only once the window exists, so the commands
    // can be built with it beforehand.
    const SettingsSource settings = [&mainWindowPtr]() -> ConsoleSettings* {
        return mainWindowPtr ? &mainWindowPtr->Settings() : nullptr;
    };
    ShellSeams seams;
    seams.showTip = [](QWidget*, const QString&) { return false; };
    // No tips and no exit pause, so the window builds and closes without waiting.
    seams.exitPauseMs = 0;
    MainWindow form(dir.path(), std::move(seams));
    mainWindowPtr = &form;
    CustomWinCommands commands(settings, [] { return nullptr; });
    commands.Connect(form.Actions());
    test::ScopedScriptedBox box;

    int opened = 0;
    auto driveNextWizard = [&] {
        // Each call queues one timer. If no wizard is modal when it fires it returns without
        // counting, so opened counts only wizards really shown.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<CustomViewWizard*>(QApplication::activeModalWidget());
            if (!w)
                return;
            ++opened;
            w->findChild<QButtonGroup*>()->button(0)->setChecked(true);
            w->findChild<QLineEdit*>("ipSource")->setText(QStringLiteral("10.0.0.1"));
            w->findChild<QLineEdit*>("ipDest")->setText(kAny);
            w->findChild<QLineEdit*>("ipAgent")->setText(kAny);
            for (int i = 0; i < 3; ++i)
                w->Next();
            w->Finish();
        });
    };
    driveNextWizard();
    // Item (2, 5) of the side bar is the custom view; with no condition saved yet it opens the
    // wizard, which the timer fills and saves.
    form.SideBar()->ChooseItem(2, 5);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(form.Settings().customwinfirstrun);
    EXPECT_EQ(form.Settings().customsip, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(form.Settings().customgroup, 3);

    driveNextWizard();
    // Leaving to another item and back should open nothing now that customwinfirstrun is false.
    form.SideBar()->ChooseItem(2, 4);
    form.SideBar()->ChooseItem(2, 5);
    // Flushes the timer that no wizard consumed, so its no-op run happens before opened is
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(opened, 1) << "no wizard once a condition is saved";
}

} // namespace
} // namespace lk
