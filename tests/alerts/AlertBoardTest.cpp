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

const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

const QDateTime kNow(QDate(2026, 12, 12), QTime(17, 0, 0));

// A board with limits 5/5, a fixed reference time and a filter list the test fills.
class AlertBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        board.SetLimits(5, 5);
        board.SetReferenceNow(kNow);
        board.GetHooks().statusText = [this](const QString& t) { status = t; };
        board.GetHooks().beep = [this] { ++beeps; };
        board.SetMode(0);
    }

    void Add(const TestAlert& a) {
        AlertRecord r;
        r.Actions = a.actions;
        r.SrcIP = Net(a.src);
        r.DestIP = Net(a.dst);
        r.Groups = a.groups;
        r.RuleID = a.ruleId;
        r.LastTimes = a.lastTimes;
        r.LogDate = quint32(LocalWallClockSeconds(kNow) - a.ageSeconds);
        r.Msg = a.msg;
        board.AddAlert(r, AlertOrigin{Net(a.detector), 1}, "body");
    }

    AlertNode* Top(int i) { return board.Model().Root()->Child(i); }
    int TopCount() { return board.Model().Root()->ChildCount(); }
    QString Text(const AlertNode* n) { return n->texts.value(0); }
    // The "id" texts of the rows under a node, top first.
    QList<quint32> Ids(const AlertNode* n) {
        QList<quint32> ids;
        for (const auto& c : n->children)
            if (c->IsRow())
                ids.append(board.RowField(c.get(), "id").toUInt());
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
    const AlertNode* GroupOfOnlyRow() {
        for (int i = 0; i < TopCount(); ++i)
            if (Top(i)->ChildCount() > 0)
                return Top(i);
        return nullptr;
    }

    std::shared_ptr<EventFilterList> filters = std::make_shared<EventFilterList>();
    AlertBoard board{filters};
    QString status;
    int beeps = 0;
};

TEST_F(AlertBoardTest, EachFixedGroupingFilesTheAlertUnderItsGroup) {
    const struct {
        int mode;
        quint32 groups;
        const char* group;
    } cases[] = {
        {0, 0x3, "高风险"},
        {0, 0x2, "普通风险"},
        {0, 0x1, "低风险"},
        {0, 0x0, "低风险"},
        {4, 0x00300000, "Ftp"},
        {4, 0x01100000, "Www"},
        {4, 0x01200000, "Rsh"},
        {4, 0x01F00000, "Misc"},
        {7, 0x0, "扫描探测攻击"},
        {7, 0x80, "CGI攻击"},
        {7, 0x2080 | 0x1000, "木马攻击"},
        {7, 0x8000 | 0x80, "其它攻击"},
        {8, 0x10, "拒绝服务类攻击"},
        {8, 0x50, "网络监控类功能"},
        {8, 0x60, "拒绝服务类攻击"},
        {9, 0xC, "非常流行"},
        {9, 0x8, "中等流行"},
        {9, 0x0, "普通流行"},
    };
    for (const auto& c : cases) {
        board.Reset();
        board.SetMode(c.mode == 0 ? 1 : 0);
        board.SetMode(c.mode);
        TestAlert a;
        a.groups = c.groups;
        Add(a);
        const AlertNode* g = GroupOfOnlyRow();
        ASSERT_NE(g, nullptr) << c.mode << " " << c.groups;
        EXPECT_EQ(Text(g), QString::fromUtf8(c.group)) << c.mode << " " << c.groups;
        EXPECT_EQ(TopCount(), ShapeOfMode(c.mode).groups.size());
    }
}

TEST_F(AlertBoardTest, GroupKeepsTheFiveNewestRows) {
    for (int i = 0; i < 6; ++i)
        Add(TestAlert{});
    EXPECT_EQ(Ids(Top(0)), (QList<quint32>{6, 5, 4, 3, 2}));
    EXPECT_FALSE(board.HasStored(1)); // the cut row took its stored body along
    EXPECT_EQ(board.StoredCount(), 5);
}

TEST_F(AlertBoardTest, TopLevelViewsHoldAtMostMaxRows) {
    for (int mode : {1, 11}) {
        board.SetMode(mode);
        for (int i = 0; i < 8; ++i) {
            TestAlert a;
            a.groups = 0x4003;
            Add(a);
        }
        EXPECT_EQ(TopCount(), 5) << mode;
        EXPECT_TRUE(Top(0)->IsRow());
    }
}

TEST_F(AlertBoardTest, DetectorGroupingDropsTheBottomGroupEvenWhenTheKeyExists) {
    board.SetMode(6);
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

TEST_F(AlertBoardTest, EventGroupingMatchesNamesWithoutLetterCase) {
    board.SetMode(5);
    TestAlert a;
    a.msg = "Probe";
    Add(a);
    a.msg = "PROBE";
    Add(a);
    ASSERT_EQ(TopCount(), 1);
    EXPECT_EQ(Text(Top(0)), "Probe");
    EXPECT_EQ(Top(0)->ChildCount(), 2);
}

TEST_F(AlertBoardTest, SubnetTreeBuildsOneBranchPerAddress) {
    board.SetMode(2);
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
    EXPECT_EQ(board.RowField(b10->Child(0)->Child(0)->Child(0), "源"), "10.1.7.8");
}

TEST_F(AlertBoardTest, SubnetTreeKeepsItsLimits) {
    board.SetMode(3);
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
    EXPECT_EQ(board.StoredCount(), RowCount());
}

TEST_F(AlertBoardTest, BroadcastAddressIsNotShownInItsSubnetView) {
    const struct {
        int mode;
        const char* src;
        const char* dst;
        int rows;
    } cases[] = {{2, "255.255.255.255", "10.0.0.1", 0},
                 {3, "255.255.255.255", "10.0.0.1", 1},
                 {3, "10.0.0.1", "255.255.255.255", 0},
                 {2, "10.0.0.1", "255.255.255.255", 1}};
    for (const auto& c : cases) {
        board.SetMode(c.mode);
        board.Reset();
        TestAlert a;
        a.src = c.src;
        a.dst = c.dst;
        Add(a);
        EXPECT_EQ(RowCount(), c.rows) << c.mode << c.src << c.dst;
        EXPECT_EQ(board.StoredCount(), c.rows);
    }
}

TEST_F(AlertBoardTest, ModeSwitchesRegroupAndIntranetViewDropsForGood) {
    Add(TestAlert{0x00300003});
    Add(TestAlert{0x00104002});
    Add(TestAlert{0x00200001});
    board.SetMode(4);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Ids(Top(0)), (QList<quint32>{2})); // Www
    EXPECT_EQ(Ids(Top(1)), (QList<quint32>{3})); // Cgi
    EXPECT_EQ(Ids(Top(2)), (QList<quint32>{1})); // Ftp
    board.SetMode(11);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(board.RowField(Top(0), "id"), "2");
    board.SetMode(0);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Ids(Top(1)), (QList<quint32>{2}));
    EXPECT_EQ(board.StoredCount(), 1);
}

TEST_F(AlertBoardTest, ModeSwitchKeepsRowOrderAndTexts) {
    for (const char* src : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        TestAlert a;
        a.src = src;
        Add(a);
    }
    board.SetMode(1);
    board.SetMode(0);
    EXPECT_EQ(Ids(Top(0)), (QList<quint32>{3, 2, 1}));
    EXPECT_EQ(board.RowField(Top(0)->Child(0), "源"), "10.0.0.3");
    EXPECT_EQ(board.RowField(Top(0)->Child(0), "ruleid"), "500");
    EXPECT_EQ(board.RowField(Top(0)->Child(0), "探测器"), "10.10.0.1");
}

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
        EXPECT_EQ(status, "共发生1(1)次攻击");
    }
}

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

TEST_F(AlertBoardTest, LockFreezesTheTreeButNotTheCounters) {
    Add(TestAlert{});
    board.SetLock(true);
    EXPECT_TRUE(board.Caption().endsWith("--锁定中（画面停止更新）"));
    board.SetMode(1);
    EXPECT_EQ(board.Caption(), "日志信息::分类方式::时间--锁定中（画面停止更新）");
    Add(TestAlert{});
    Add(TestAlert{});
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(status, "共发生3(3)次攻击");
    board.SetLock(false);
    EXPECT_EQ(board.Caption(), "日志信息::分类方式::时间");
    Add(TestAlert{});
    EXPECT_EQ(board.RowField(Top(0), "id"), "2"); // the locked alerts got no number
}

TEST_F(AlertBoardTest, ResetEmptiesTheWindowButSequenceNumbersGoOn) {
    for (int i = 0; i < 3; ++i)
        Add(TestAlert{});
    board.SetMode(1);
    board.Reset();
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(board.StoredCount(), 0);
    EXPECT_TRUE(board.KeptRows().isEmpty());
    EXPECT_EQ(status, "共发生0(0)次攻击");
    EXPECT_EQ(board.Mode(), 1);
    Add(TestAlert{});
    EXPECT_EQ(board.RowField(Top(0), "id"), "4");
}

TEST_F(AlertBoardTest, FiltersApplyWhenARowGoesIn) {
    Add(TestAlert{});
    filters->Append({500, "probe", 0, 0});
    Add(TestAlert{});
    EXPECT_EQ(RowCount(), 1); // the row already there stays
    board.SetMode(1);
    EXPECT_EQ(RowCount(), 0); // and goes with the next rebuild
}

TEST_F(AlertBoardTest, HiddenColumnsAreFoundByTitle) {
    for (int mode = 0; mode < AlertMode::Count; ++mode) {
        board.SetMode(mode);
        const QStringList& titles = board.Model().Titles();
        ASSERT_EQ(titles.size(), 10);
        EXPECT_EQ(titles.mid(6), HiddenColumnTitles());
        for (int c = 6; c < 10; ++c)
            EXPECT_TRUE(board.Model().IsHidden(c));
        EXPECT_EQ(board.Model().IsHidden(2), mode == 5);
        EXPECT_EQ(board.Model().IsHidden(5), mode == 6);
    }
}

TEST_F(AlertBoardTest, CustomAndAddressBookViewsNeedTheirConditions) {
    for (int mode : {10, 12}) {
        board.SetMode(mode);
        Add(TestAlert{});
        EXPECT_EQ(RowCount(), 0) << mode;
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
