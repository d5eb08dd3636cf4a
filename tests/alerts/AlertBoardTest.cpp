/*
 * Tests AlertBoard, which files incoming alert records into a tree model under a chosen grouping.
 * The fixture sets both limits to 5 and a fixed reference time, captures the status text and beep
 * hooks, and turns a TestAlert into an AlertRecord whose log date is kNow minus its age. The tests
 * cover group labels per grouping, trimming to the newest rows and groups, the octet-by-octet
 * subnet tree, regrouping on a mode switch, the display window, the show and beep bits, the lock
 * that holds alerts until release, reset, filters, column headers and the conditional views.
 * StoredCount is checked against the rows so trimming leaves no stored body behind.
 */
#include "alerts/AlertBoard.h"
#include "AlertTestSupport.h"
#include "alerts/EventFilter.h"
#include "public/ConsoleDateTime.h"
#include "shell/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Net;
using test::TestAlert;
using G = AlertGrouping;

const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// A fixed reference time keeps the log dates and the display window the same on every run.
const QDateTime kNow(QDate(2026, 12, 12), QTime(17, 0, 0));

// A board with limits 5/5, a fixed reference time and a filter list the test fills.
class AlertBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        board.SetLimits(5, 5);
        board.SetReferenceNow(kNow);
        board.GetHooks().statusText = [this](const QString& t) { status = t; };
        board.GetHooks().beep = [this] { ++beeps; };
        // Set last so every test starts from the severity grouping.
        board.SetGrouping(G::Severity);
    }

    void Add(const TestAlert& a) {
        AlertRecord r;
        r.Actions = a.actions;
        r.SrcIP = Net(a.src);
        r.DestIP = Net(a.dst);
        r.Groups = a.groups;
        r.RuleID = a.ruleId;
        r.LastTimes = a.lastTimes;
        // A negative age gives a log date after kNow; the sum is cast to the 32-bit field.
        r.LogDate = quint32(LocalWallClockSeconds(kNow) - a.ageSeconds);
        r.Msg = a.msg;
        board.AddAlert(r, AlertOrigin{Net(a.detector), 1}, "body");
    }

    AlertNode* Top(int i) { return board.Model().Root()->Child(i); }
    int TopCount() { return board.Model().Root()->ChildCount(); }
    QString Text(const AlertNode* n) { return n->text; }
    // What a row shows in the column of a field.
    QString Shown(const AlertNode* n, AlertColumn field) {
        // Column order depends on the grouping, so the field is mapped to its current column
        // first.
        return board.Model().Text(*n, board.Model().ColumnOf(field));
    }
    // The sequence numbers of the rows under a node, top first.
    QList<quint32> Ids(const AlertNode* n) {
        QList<quint32> ids;
        for (const auto& c : n->children)
            if (c->IsRow())
                ids.append(c->row.SequenceNumber);
        return ids;
    }
    // Every row of the tree, depth first.
    int RowCount(const AlertNode* n = nullptr) {
        if (!n)
            n = board.Model().Root();
        int count = 0;
        for (const auto& c : n->children)
            count += (c->IsRow() ? 1 : 0) + RowCount(c.get());
        return count;
    }
    // The first top-level group with children, which holds the only row when a single alert was
    // added.
    const AlertNode* GroupOfOnlyRow() {
        for (int i = 0; i < TopCount(); ++i)
            if (Top(i)->ChildCount() > 0)
                return Top(i);
        return nullptr;
    }

    // Shared with the board, so filters appended later by a test affect the board.
    std::shared_ptr<EventFilterList> filters = std::make_shared<EventFilterList>();
    AlertBoard board{filters};
    QString status;
    int beeps = 0;
};

TEST_F(AlertBoardTest, EachFixedGroupingFilesTheAlertUnderItsGroup) {
    const struct {
        AlertGrouping grouping;
        quint32 groups;
        const char* group;
    } cases[] = {
        {G::Severity, 0x3, "高风险"},
        {G::Severity, 0x2, "普通风险"},
        {G::Severity, 0x1, "低风险"},
        {G::Severity, 0x0, "低风险"},
        {G::Service, 0x00300000, "Ftp"},
        {G::Service, 0x01100000, "Www"},
        {G::Service, 0x01200000, "Rsh"},
        {G::Service, 0x01F00000, "Misc"},
        {G::Technique, 0x0, "扫描探测攻击"},
        {G::Technique, 0x80, "CGI攻击"},
        {G::Technique, 0x2080 | 0x1000, "木马攻击"},
        {G::Technique, 0x8000 | 0x80, "其它攻击"},
        {G::AttackClass, 0x10, "拒绝服务类攻击"},
        {G::AttackClass, 0x50, "网络监控类功能"},
        {G::AttackClass, 0x60, "拒绝服务类攻击"},
        {G::Popularity, 0xC, "非常流行"},
        {G::Popularity, 0x8, "中等流行"},
        {G::Popularity, 0x0, "普通流行"},
    };
    for (const auto& c : cases) {
        board.Reset();
        // A different grouping is set first so the next call is a real change after Reset.
        board.SetGrouping(c.grouping == G::Severity ? G::Time : G::Severity);
        board.SetGrouping(c.grouping);
        TestAlert a;
        a.groups = c.groups;
        Add(a);
        const AlertNode* g = GroupOfOnlyRow();
        ASSERT_NE(g, nullptr) << int(c.grouping) << " " << c.groups;
        EXPECT_EQ(Text(g), QString::fromUtf8(c.group)) << int(c.grouping) << " " << c.groups;
        // Every group of the grouping's shape is present, even the empty ones.
        EXPECT_EQ(TopCount(), ShapeOf(c.grouping).groups.size());
    }
}

// Six alerts into one group keep sequence numbers 6 down to 2, newest first; the cut row's stored
// body goes with it.
TEST_F(AlertBoardTest, GroupKeepsTheFiveNewestRows) {
    for (int i = 0; i < 6; ++i)
        Add(TestAlert{});
    EXPECT_EQ(Ids(Top(0)), (QList<quint32>{6, 5, 4, 3, 2}));
    EXPECT_FALSE(board.HasStored(1)); // the cut row took its stored body along
    EXPECT_EQ(board.StoredCount(), 5);
}

// These views put rows straight at the top level, so eight alerts leave five rows.
TEST_F(AlertBoardTest, TopLevelViewsHoldAtMostMaxRows) {
    for (AlertGrouping grouping : {G::Time, G::Intranet}) {
        board.SetGrouping(grouping);
        for (int i = 0; i < 8; ++i) {
            TestAlert a;
            a.groups = 0x4003;
            Add(a);
        }
        EXPECT_EQ(TopCount(), 5) << int(grouping);
        EXPECT_TRUE(Top(0)->IsRow());
    }
}

TEST_F(AlertBoardTest, DetectorGroupingDropsTheBottomGroupEvenWhenTheKeyExists) {
    board.SetGrouping(G::Detector);
    const char* detectors[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"};
    for (const char* d : detectors) {
        TestAlert a;
        a.detector = d;
        Add(a);
    }
    ASSERT_EQ(TopCount(), 5);
    EXPECT_EQ(Text(Top(0)), "10.0.0.5");
    TestAlert again;
    again.detector = "10.0.0.5"; // the top group's detector
    Add(again);
    EXPECT_EQ(TopCount(), 4);
    EXPECT_EQ(Text(Top(0)), "10.0.0.5");
    EXPECT_EQ(Top(0)->ChildCount(), 2);
    EXPECT_EQ(Text(Top(3)), "10.0.0.2"); // 10.0.0.1 went
}

// The second spelling joins the first group, which keeps the first spelling as its text.
TEST_F(AlertBoardTest, EventGroupingMatchesNamesWithoutLetterCase) {
    board.SetGrouping(G::EventName);
    TestAlert a;
    a.msg = "Probe";
    Add(a);
    a.msg = "PROBE";
    Add(a);
    ASSERT_EQ(TopCount(), 1);
    EXPECT_EQ(Text(Top(0)), "Probe");
    EXPECT_EQ(Top(0)->ChildCount(), 2);
}

// The tree branches per octet (10, then 1, then 7) with rows under the third octet, newest branch
// and newest row first; each row shows the full address.
TEST_F(AlertBoardTest, SubnetTreeBuildsOneBranchPerAddress) {
    board.SetGrouping(G::Source);
    TestAlert a;
    a.src = "10.1.7.7";
    Add(a);
    a.src = "192.1.5.6";
    Add(a);
    a.src = "10.1.7.8";
    Add(a);
    ASSERT_EQ(TopCount(), 2);
    const AlertNode* b192 = Top(0);
    const AlertNode* b10 = Top(1);
    EXPECT_EQ(Text(b192), "192");
    EXPECT_EQ(Text(b10), "10");
    ASSERT_EQ(b10->ChildCount(), 1);
    EXPECT_EQ(Text(b10->Child(0)), "1");
    EXPECT_EQ(Text(b10->Child(0)->Child(0)), "7");
    EXPECT_EQ(Ids(b10->Child(0)->Child(0)), (QList<quint32>{3, 1}));
    EXPECT_EQ(Text(b192->Child(0)->Child(0)), "5");
    EXPECT_EQ(Ids(b192->Child(0)->Child(0)), (QList<quint32>{2}));
    EXPECT_EQ(Shown(b10->Child(0)->Child(0)->Child(0), AlertColumn::Source), "10.1.7.8");
}

// Six first octets keep the newest five; seven rows under 6.0.0 keep five.
TEST_F(AlertBoardTest, SubnetTreeKeepsItsLimits) {
    board.SetGrouping(G::Destination);
    for (int i = 1; i <= 6; ++i) {
        TestAlert a;
        const std::string dst = std::to_string(i) + ".0.0.1";
        a.dst = dst.c_str();
        Add(a);
    }
    EXPECT_EQ(TopCount(), 5); // "1" went
    EXPECT_EQ(Text(Top(4)), "2");
    for (int i = 0; i < 7; ++i) {
        TestAlert a;
        a.dst = "6.0.0.9";
        Add(a);
    }
    EXPECT_EQ(Top(0)->Child(0)->Child(0)->ChildCount(), 5);
    // Inner levels are bounded the same way: six third octets under 6.0 keep the newest five.
    for (int i = 1; i <= 6; ++i) {
        TestAlert a;
        const std::string dst = "6.0." + std::to_string(i) + ".1";
        a.dst = dst.c_str();
        Add(a);
    }
    const AlertNode* b = Top(0)->Child(0);
    ASSERT_EQ(b->ChildCount(), 5);
    EXPECT_EQ(Text(b->Child(0)), "6");
    EXPECT_EQ(Text(b->Child(4)), "2");
    // Every dropped branch took its stored bodies with it.
    EXPECT_EQ(board.StoredCount(), RowCount());
}

// A broadcast address in the field the view groups by drops the row and its body; in the other
// field it is kept.
TEST_F(AlertBoardTest, BroadcastAddressIsNotShownInItsSubnetView) {
    const struct {
        AlertGrouping grouping;
        const char* src;
        const char* dst;
        int rows;
    } cases[] = {{G::Source, "255.255.255.255", "10.0.0.1", 0},
                 {G::Destination, "255.255.255.255", "10.0.0.1", 1},
                 {G::Destination, "10.0.0.1", "255.255.255.255", 0},
                 {G::Source, "10.0.0.1", "255.255.255.255", 1}};
    for (const auto& c : cases) {
        board.SetGrouping(c.grouping);
        board.Reset();
        TestAlert a;
        a.src = c.src;
        a.dst = c.dst;
        Add(a);
        EXPECT_EQ(RowCount(), c.rows) << int(c.grouping) << c.src << c.dst;
        EXPECT_EQ(board.StoredCount(), c.rows);
    }
}

// TestAlert{...} sets the groups value. After the intranet view keeps only row 2, switching back
// to severity still shows just that row: rows dropped by a view are gone for good.
TEST_F(AlertBoardTest, ModeSwitchesRegroupAndIntranetViewDropsForGood) {
    Add(TestAlert{0x00300003});
    Add(TestAlert{0x00104002});
    Add(TestAlert{0x00200001});
    board.SetGrouping(G::Service);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Ids(Top(0)), (QList<quint32>{2})); // Www
    EXPECT_EQ(Ids(Top(1)), (QList<quint32>{3})); // Cgi
    EXPECT_EQ(Ids(Top(2)), (QList<quint32>{1})); // Ftp
    board.SetGrouping(G::Intranet);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Top(0)->row.SequenceNumber, 2u);
    board.SetGrouping(G::Severity);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Ids(Top(1)), (QList<quint32>{2}));
    EXPECT_EQ(board.StoredCount(), 1);
}

// Regrouping keeps rows newest first and their texts; the detector address and rule 500 come from
// TestAlert's defaults.
TEST_F(AlertBoardTest, ModeSwitchKeepsRowOrderAndTexts) {
    for (const char* src : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        TestAlert a;
        a.src = src;
        Add(a);
    }
    board.SetGrouping(G::Time);
    board.SetGrouping(G::Severity);
    EXPECT_EQ(Ids(Top(0)), (QList<quint32>{3, 2, 1}));
    const AlertNode* newest = Top(0)->Child(0);
    EXPECT_EQ(Shown(newest, AlertColumn::Source), "10.0.0.3");
    EXPECT_EQ(Shown(newest, AlertColumn::Detector), "10.10.0.1");
    EXPECT_EQ(Shown(newest, AlertColumn::Event), "probe");
    EXPECT_EQ(Shown(newest, AlertColumn::Time), AlertTimeText(LocalWallClockSeconds(kNow)));
    EXPECT_EQ(newest->row.RuleID, 500u);
}

// The cases pin the window's edges: 59:59 old is shown and exactly one hour is not; a day and a
// half hour either way is shown while 23:30 old is not.
TEST_F(AlertBoardTest, OnlyAlertsWithinAnHourOnTheClockFaceAreShown) {
    const struct {
        qint64 ageSeconds;
        bool shown;
    } cases[] = {{2 * 3600, false},
                 {-25 * 60, true},
                 {24 * 3600 + 30 * 60, true},
                 {59 * 60 + 59, true},
                 {3600, false},
                 {-(24 * 3600 + 30 * 60), true},
                 {23 * 3600 + 30 * 60, false},
                 {0, true}};
    int counted = 0;
    for (const auto& c : cases) {
        board.Reset();
        TestAlert a;
        a.ageSeconds = c.ageSeconds;
        Add(a);
        ++counted;
        EXPECT_EQ(RowCount(), c.shown ? 1 : 0) << c.ageSeconds;
        // Every alert is counted in the status even when it is not shown, and Reset restarts the
        // count at each case.
        EXPECT_EQ(status, "共发生1(1)次攻击");
    }
}

// Of the two action values only one shows a row and only one beeps; the first status number counts
// alerts, the bracketed one adds their LastTimes, 7 + 7 = 14.
TEST_F(AlertBoardTest, AlertsWithoutTheShowBitAreCountedOnly) {
    TestAlert a;
    a.actions = 0x1 | 0x40;
    a.lastTimes = 7;
    Add(a);
    a.actions = 0x20040;
    Add(a);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(status, "共发生2(14)次攻击");
}

// Under the lock the caption gets the lock suffix and follows the grouping, the tree keeps its one
// row, and counters still rise to 3.
TEST_F(AlertBoardTest, LockFreezesTheTreeButNotTheCounters) {
    Add(TestAlert{});
    board.SetLock(true);
    EXPECT_TRUE(board.Caption().endsWith("--锁定中（画面停止更新）"));
    board.SetGrouping(G::Time);
    EXPECT_EQ(board.Caption(), "日志信息::分类方式::时间--锁定中（画面停止更新）");
    Add(TestAlert{});
    Add(TestAlert{});
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(status, "共发生3(3)次攻击");
    board.SetLock(false);
    EXPECT_EQ(board.Caption(), "日志信息::分类方式::时间");
}

// Alerts that come while the tree is locked appear when it is released, oldest first (so the
// newest ends on top), at most MaxRows of them; only those that would have been shown.
TEST_F(AlertBoardTest, AlertsThatCameDuringTheLockAppearWhenItIsReleased) {
    board.SetGrouping(G::Time);
    Add(TestAlert{});
    board.SetLock(true);
    for (const char* src :
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6", "10.0.0.7"}) {
        TestAlert a;
        a.src = src;
        a.actions = 0x20041; // shown, with a beep
        Add(a);
    }
    TestAlert hidden;
    hidden.actions = 0x1; // never shown
    Add(hidden);
    TestAlert old;
    old.ageSeconds = 2 * 3600; // outside the display window
    Add(old);
    EXPECT_EQ(RowCount(), 1);
    // No beep for alerts that arrive under the lock.
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(status, "共发生10(10)次攻击");
    board.SetLock(false);
    // Releasing hands every held alert over.
    EXPECT_EQ(board.HeldCount(), 0);
    ASSERT_EQ(TopCount(), 5);
    // The newest five shown alerts are on top, pushing out the row from before the lock; the
    // hidden and too-old alerts never appear.
    EXPECT_EQ(Ids(board.Model().Root()), (QList<quint32>{6, 5, 4, 3, 2}));
    QStringList sources;
    for (int i = 0; i < TopCount(); ++i)
        sources << Shown(Top(i), AlertColumn::Source);
    EXPECT_EQ(sources.join(' '), "10.0.0.7 10.0.0.6 10.0.0.5 10.0.0.4 10.0.0.3");
    EXPECT_EQ(board.StoredCount(), 5);
    EXPECT_EQ(status, "共发生10(10)次攻击");
}

// What is held goes in as the window stands at the release: its grouping, its filters; and
// clearing the window clears it too.
TEST_F(AlertBoardTest, HeldAlertsGoInAsTheWindowStandsAtTheRelease) {
    const struct {
        const char* what;
        std::function<void()> duringLock;
        int rows;
        int topCount;
    } cases[] = {
        {"regrouped by event", [this] { board.SetGrouping(G::EventName); }, 3, 2},
        {"ignored meanwhile",
         [this] {
             // Rule 501 is filtered out after it was held, so only the two rule-500 alerts appear.
             filters->Append({501, "scan", 0, 0});
         },
         2, 3},
        {"cleared", [this] { board.Reset(); }, 0, 3},
    };
    // The rows and group counts below are checked with the second limit raised to 10.
    board.SetLimits(5, 10);
    for (const auto& c : cases) {
        // Each case starts cleared, grouped by severity, empty and locked before three alerts are
        // held.
        filters->Clear();
        board.SetGrouping(G::Severity);
        board.Reset();
        board.SetLock(true);
        for (quint32 rule : {500, 501, 500}) {
            TestAlert a;
            a.ruleId = rule;
            a.msg = rule == 500 ? "probe" : "scan";
            Add(a);
        }
        // The change made during the lock; the held alerts go in as the window stands when it is
        // released.
        c.duringLock();
        board.SetLock(false);
        EXPECT_EQ(RowCount(), c.rows) << c.what;
        EXPECT_EQ(TopCount(), c.topCount) << c.what;
    }
}

// Reset empties rows, bodies and kept rows and zeroes the status, but keeps the grouping and the
// sequence numbering, so the next alert gets 4.
TEST_F(AlertBoardTest, ResetEmptiesTheWindowButSequenceNumbersGoOn) {
    for (int i = 0; i < 3; ++i)
        Add(TestAlert{});
    board.SetGrouping(G::Time);
    board.Reset();
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(board.StoredCount(), 0);
    EXPECT_TRUE(board.KeptRows().isEmpty());
    EXPECT_EQ(status, "共发生0(0)次攻击");
    EXPECT_EQ(board.Grouping(), G::Time);
    Add(TestAlert{});
    EXPECT_EQ(Top(0)->row.SequenceNumber, 4u);
}

// A filter applies when a row goes in: the existing row stays until the next rebuild, here the
// regroup.
TEST_F(AlertBoardTest, FiltersApplyWhenARowGoesIn) {
    Add(TestAlert{});
    filters->Append({500, "probe", 0, 0});
    Add(TestAlert{});
    EXPECT_EQ(RowCount(), 1); // the row already there stays
    board.SetGrouping(G::Time);
    EXPECT_EQ(RowCount(), 0); // and goes with the next rebuild
}

// The first title is the grouping's label, blank where none; the hidden column, -1 for none, is
// the one that repeats the grouped field.
TEST_F(AlertBoardTest, EachGroupingHasItsColumns) {
    const struct {
        AlertGrouping grouping;
        const char* titles;
        int hidden;
    } cases[] = {
        {G::Severity, "  时间 事件 源 目的 探测器", -1},
        {G::Source, "子网 源 时间 事件 目的 探测器", -1},
        {G::Destination, "子网 目的 时间 事件 源 探测器", -1},
        {G::EventName, "事件 时间 事件 源 目的 探测器", 2},
        {G::Detector, "探测器 时间 事件 源 目的 探测器", 5},
        {G::IntranetSource, "  时间 事件 源 目的 探测器", -1},
    };
    for (const auto& c : cases) {
        board.SetGrouping(c.grouping);
        const AlertTreeModel& model = board.Model();
        QStringList titles;
        for (int column = 0; column < model.columnCount(); ++column) {
            titles << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_EQ(model.IsHidden(column), column == c.hidden) << c.titles << column;
        }
        EXPECT_EQ(titles.join(' '), QString::fromUtf8(c.titles));
    }
}

// Both views show nothing without their condition; once the address-book hook accepts one host,
// only the default-source alert shows, not the one from 10.0.0.2.
TEST_F(AlertBoardTest, CustomAndAddressBookViewsNeedTheirConditions) {
    for (AlertGrouping grouping : {G::Custom, G::IntranetSource}) {
        board.SetGrouping(grouping);
        Add(TestAlert{});
        EXPECT_EQ(RowCount(), 0) << int(grouping);
    }
    board.GetHooks().inAddressBook = [](quint32 host) { return host == 0x0A000001; };
    Add(TestAlert{});
    TestAlert other;
    other.src = "10.0.0.2";
    Add(other);
    EXPECT_EQ(RowCount(), 1);
}

} // namespace
} // namespace lk
