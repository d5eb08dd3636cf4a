// The detector table, its charts and the system log view, driven by report records.
#include "detectors/DetectorTable.h"
#include "DetectorTestSupport.h"
#include "detectors/UpgradeChoice.h"
#include "messaging/MessageTypes.h"

#include <QAction>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QMenu>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;
using T = DetectorTableModel;

namespace {

// Registering the environment at static initialization lets gtest set it up before any test in
// this file runs; the pointer itself is never read.
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// Each test gets a fresh window with a recording console and a clock that returns the fixture's
// now, so a test moves time just by assigning to now. The helpers reach the window's table, model
// and charts.
class DetectorTableTest : public ::testing::Test {
protected:
    DetectorTable& table() { return pane.Table(); }
    const DetectorTableModel& model() { return pane.Model(); }
    DetectorCharts& charts() { return pane.Charts(); }
    // Looks a row up by address and object type, with the key's third field fixed at 0. A test
    // that added its detector with another third value would not find it through this helper.
    int Row(const char* dotted, int type) {
        return table().FindDetectorRow({Net(dotted), type, 0});
    }

    // Members are built in declaration order, so now and console exist before pane takes a
    // reference to console and captures this. Moving pane above them would hand it an unbuilt
    // console.
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0));
    RecordingConsole console;
    DetectorWindow pane{console, nullptr, [this] { return now; }};
};

} // namespace

TEST_F(DetectorTableTest, StatusOfAnUnknownDetectorAddsARunningRowAndAsksForItsInformation) {
    // An address no row has yet, object type 1, cpu 42, memory 55 and disk 900.
    pane.OnStatus(Status("10.1.0.5", 1, 42, 55, 900));

    const int row = Row("10.1.0.5", 1);
    ASSERT_EQ(row, 0);
    EXPECT_EQ(Cell(model(), row, T::ColAddress), "10.1.0.5");
    EXPECT_EQ(Cell(model(), row, T::ColType), "网络探测器");
    EXPECT_EQ(Cell(model(), row, T::ColState), "正常");
    EXPECT_EQ(T::PictureOf(model().Row(row), T::ColAddress), T::Picture::Running);
    EXPECT_EQ(model().Row(row).cpu, 42u);
    EXPECT_EQ(model().Row(row).memory, 55u);
    EXPECT_EQ(Cell(model(), row, T::ColDisk), "900");
    // The series exist and this report's point is drawn.
    for (auto chart : {DetectorCharts::Cpu, DetectorCharts::Memory}) {
        const int s = charts().SeriesIndex(chart, Net("10.1.0.5"));
        ASSERT_EQ(s, 0);
        EXPECT_EQ(charts().Series(chart, s)->count(), 1);
    }
    EXPECT_EQ(charts().Series(DetectorCharts::Cpu, 0)->at(0).y(), 42);
    // An information request to the detector and one broadcast, and the count.
    ASSERT_EQ(console.sent.size(), 2u);
    EXPECT_EQ(console.sent[0].type, TOIType::GetInfo);
    EXPECT_EQ(console.sent[0].dip, NetToHost(Net("10.1.0.5")));
    EXPECT_EQ(console.sent[0].dobj, 1);
    EXPECT_EQ(console.sent[1].dip, kBroadcastHost);
    EXPECT_EQ(console.sent[1].dobj, ObjType::AllDetectors);
    EXPECT_EQ(console.countText, "共连接1个探测器,其中1个运行中,0个停止中");

    // Later reports: the broadcast never again; the request again while column 4 is empty,
    // and no longer once an information report filled it.
    pane.OnStatus(Status("10.1.0.6", 1));
    pane.OnStatus(Status("10.1.0.5", 1));
    EXPECT_EQ(console.CountSent(TOIType::GetInfo), 4);
    // Passing the console's own address fills the row's information, so the status report after it
    // sends no further request and the count stays at 4.
    pane.OnInfo(Info("10.1.0.5", 1, 7, console.ownAddress));
    pane.OnStatus(Status("10.1.0.5", 1));
    EXPECT_EQ(console.CountSent(TOIType::GetInfo), 4);
    EXPECT_EQ(model().RowCount(), 2);
}

// Rows are keyed by address and object type, but chart series by address alone. The second report
// therefore adds a row and appends its cpu 70 as the second point of the one series.
TEST_F(DetectorTableTest, SecondObjectTypeAtOneAddressGetsItsOwnRowAndSharesTheSeries) {
    pane.OnStatus(Status("10.1.0.5", 1, 10));
    pane.OnStatus(Status("10.1.0.5", 4, 70));
    EXPECT_EQ(Row("10.1.0.5", 1), 0);
    EXPECT_EQ(Row("10.1.0.5", 4), 1);
    EXPECT_EQ(Cell(model(), 1, T::ColType), "防火墙适配器");
    ASSERT_EQ(charts().SeriesCount(DetectorCharts::Cpu), 1);
    QLineSeries* shared = charts().Series(DetectorCharts::Cpu, 0);
    ASSERT_EQ(shared->count(), 2);
    EXPECT_EQ(shared->at(1).y(), 70);
}

TEST_F(DetectorTableTest, LoadBarsTurnRedAtTheirThresholds) {
    struct Case {
        int column;
        quint32 value;
        QRgb colour;
    };
    // The cpu bar turns red from 85 and the memory bar from 70. The largest quint32 must still be
    // red, which shows the value is never read as a negative number.
    const Case cases[] = {
        {T::ColCpu, 84, T::kTeal},         {T::ColCpu, 85, T::kRed},
        {T::ColMemory, 69, T::kTeal},      {T::ColMemory, 70, T::kRed},
        {T::ColCpu, 0xFFFFFFFFu, T::kRed}, // compared unsigned
    };
    for (const Case& c : cases) {
        const quint32 cpu = c.column == T::ColCpu ? c.value : 0;
        const quint32 memory = c.column == T::ColMemory ? c.value : 0;
        // Every case reports the same address and type, so each one rewrites row 0 rather than
        // adding a row.
        pane.OnStatus(Status("10.1.0.5", 1, cpu, memory));
        const QModelIndex cell = model().index(0, c.column);
        EXPECT_EQ(cell.data(T::BarColourRole).value<QColor>().rgba(), c.colour)
            << c.column << " " << c.value;
        EXPECT_EQ(cell.data(T::BarValueRole).toUInt(), c.value);
        EXPECT_EQ(Cell(model(), 0, c.column), QString::number(c.value));
    }
}

// A table row has no limit, but series stop at kMaxSeries. Detectors 1 to 15 get series, while the
// sixteenth gets a full row, its cpu 16, and a series index of -1.
TEST_F(DetectorTableTest, SixteenthDetectorHasACompleteRowButNoSeries) {
    for (int i = 1; i <= 16; ++i)
        pane.OnStatus(Status(QStringLiteral("10.2.0.%1").arg(i).toLatin1(), 1, quint32(i)));
    EXPECT_EQ(model().RowCount(), 16);
    EXPECT_EQ(charts().SeriesCount(DetectorCharts::Cpu), DetectorCharts::kMaxSeries);
    EXPECT_EQ(charts().SeriesIndex(DetectorCharts::Cpu, Net("10.2.0.16")), -1);
    EXPECT_EQ(Cell(model(), 15, T::ColAddress), "10.2.0.16");
    EXPECT_EQ(model().Row(15).cpu, 16u);
}

// values[i] is 100 + i, and each chart reads its own index. PPS reads index 8 and so shows 108,
// and Bytes reads index 19 and so shows 119.
TEST_F(DetectorTableTest, TrafficSeriesStartWithoutAPointAndTakeTheirLines) {
    TrafficReport report{Net("10.1.0.5"), 1, {}};
    for (size_t i = 0; i < report.values.size(); ++i)
        report.values[i] = quint32(100 + i);
    // The first traffic report only creates the series; it adds no point, because the second loop
    // expects exactly one point after two reports.
    pane.OnTraffic(report);
    const std::pair<DetectorCharts::Chart, int> lines[] = {
        {DetectorCharts::PPS, 8}, {DetectorCharts::Bytes, 19}, {DetectorCharts::TCP, 1},
        {DetectorCharts::UDP, 2}, {DetectorCharts::ICMP, 3},   {DetectorCharts::IGMP, 4},
        {DetectorCharts::ARP, 5}, {DetectorCharts::IPv6, 6},
    };
    for (const auto& [chart, line] : lines) {
        ASSERT_EQ(charts().SeriesCount(chart), 1) << DetectorCharts::Name(chart);
        EXPECT_EQ(charts().Series(chart, 0)->count(), 0) << DetectorCharts::Name(chart);
    }
    pane.OnTraffic(report);
    for (const auto& [chart, line] : lines) {
        QLineSeries* s = charts().Series(chart, 0);
        ASSERT_EQ(s->count(), 1) << DetectorCharts::Name(chart);
        EXPECT_EQ(s->at(0).y(), 100 + line) << DetectorCharts::Name(chart);
    }
    // Traffic reports fill only the traffic charts and create no cpu series.
    EXPECT_EQ(charts().SeriesCount(DetectorCharts::Cpu), 0); // traffic makes no load series
}

// The first report plus kMaxPoints more make 701 points, so the oldest point, with y 0, is dropped
// and the series begins at the report with y 1.
TEST_F(DetectorTableTest, SeriesKeepSevenHundredPointsAndTheAxisFollowsTheNewest) {
    pane.OnStatus(Status("10.1.0.5", 1, 0));
    for (int i = 1; i <= DetectorCharts::kMaxPoints; ++i) {
        // Time moves 10 seconds per report, so the x of the last point is the final now in
        // milliseconds since the epoch.
        now = now.addSecs(10);
        pane.OnStatus(Status("10.1.0.5", 1, quint32(i % 100)));
    }
    QLineSeries* s = charts().Series(DetectorCharts::Cpu, 0);
    ASSERT_EQ(s->count(), DetectorCharts::kMaxPoints); // the 701st point pushed the first out
    EXPECT_EQ(s->at(0).y(), 1);
    EXPECT_EQ(s->at(s->count() - 1).x(), qreal(now.toMSecsSinceEpoch()));
    QDateTimeAxis* axis = charts().BottomAxis(DetectorCharts::Cpu);
    // The time axis ends five minutes after the newest point and spans one hour, so its minimum is
    // now + 300 s − 3600 s.
    EXPECT_EQ(axis->max(), now.addSecs(5 * 60));
    EXPECT_EQ(axis->min(), now.addSecs(5 * 60 - 3600));
}

// The report's time fields are all zero, and under each of the three zones the entry must read the
// epoch without local conversion. TZ is restored afterwards so later tests keep the process's own
// zone.
TEST_F(DetectorTableTest, SystemLogTimeIsTheSendersClockInAnyTimeZone) {
    const QByteArray saved = qgetenv("TZ");
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        qputenv("TZ", zone);
        // tzset makes the C library read the changed TZ before the report is formatted.
        tzset();
        // Clearing first keeps each pass at exactly two entries.
        pane.ClearSystemLog();
        SystemLogReport report{Net("10.1.0.5"), 1, 0, 0, 0, "kindr", ": rule set loaded"};
        pane.OnSystemLog(report);
        pane.AddSystemLogOnTop("2026-12-1 8:00:00", "控制台启动运行", "中央控制台");
        QTreeWidget* log = pane.SystemLog();
        ASSERT_EQ(log->topLevelItemCount(), 2);
        EXPECT_EQ(log->topLevelItem(0)->text(1), "控制台启动运行"); // the console's own on top
        const QTreeWidgetItem* entry = log->topLevelItem(1);
        EXPECT_EQ(entry->text(0), "1970-1-1 0:00:00") << zone;
        // The message column joins the sender's address with the report's text, and the third
        // column carries the report's other string.
        EXPECT_EQ(entry->text(1), "10.1.0.5: rule set loaded");
        EXPECT_EQ(entry->text(2), "kindr");
    }
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

// An IdsChannel report for an address disconnects every row of that address, whether it arrives as
// a status or as a stop notice. Rows of other addresses keep running. Each pass builds its own
// window so the two ways do not share rows.
TEST_F(DetectorTableTest, IdsChannelStopAndStatusDisconnectEveryRowOfTheAddress) {
    for (const bool byStatus : {false, true}) {
        RecordingConsole c;
        DetectorWindow p(c);
        p.OnStatus(Status("10.1.0.5", 1));
        p.OnStatus(Status("10.1.0.5", 4));
        p.OnStatus(Status("10.1.0.6", 1));
        if (byStatus)
            p.OnStatus(Status("10.1.0.5", ObjType::IdsChannel));
        else
            p.OnStopNotice({Net("10.1.0.5"), ObjType::IdsChannel});
        const DetectorTableModel& m = p.Model();
        ASSERT_EQ(m.RowCount(), 3) << byStatus;
        EXPECT_EQ(Cell(m, 0, T::ColState), "断开") << byStatus;
        EXPECT_EQ(Cell(m, 1, T::ColState), "断开") << byStatus;
        EXPECT_EQ(T::PictureOf(m.Row(1), T::ColAddress), T::Picture::Disconnected);
        EXPECT_EQ(Cell(m, 2, T::ColState), "正常") << byStatus;
        // Three rows with one running leave two stopped.
        EXPECT_EQ(c.countText, "共连接3个探测器,其中1个运行中,2个停止中");
    }
}

TEST_F(DetectorTableTest, StopNoticeOfOneDetectorAndLinkLoss) {
    pane.OnStatus(Status("10.1.0.5", 1));
    pane.OnStatus(Status("10.1.0.5", 4));
    pane.OnStopNotice({Net("10.1.0.5"), 4});
    // A stop notice for a detector with no row is ignored and adds nothing.
    pane.OnStopNotice({Net("10.9.9.9"), 1}); // unknown: no row added
    EXPECT_EQ(model().RowCount(), 2);
    EXPECT_EQ(Cell(model(), 0, T::ColState), "正常");
    EXPECT_EQ(Cell(model(), 1, T::ColState), "断开");
    // MarkAllDisconnected sets every row to disconnected, including row 0, which no stop notice
    // had touched.
    pane.MarkAllDisconnected();
    EXPECT_EQ(Cell(model(), 0, T::ColState), "断开");
}

TEST_F(DetectorTableTest, InformationNamesTheMainConsole) {
    struct Case {
        quint32 consoleHost;
        const char* column9;
        T::Picture picture;
    };
    // A console host equal to 0x0A000001 yields the main console text and picture, so this test
    // takes that value to be the recording console's own address. Any other host yields the
    // secondary text and no picture.
    const Case cases[] = {
        {0x0A000001, "主控制台", T::Picture::MasterConsole},
        {0x0A000002, "辅控制台", T::Picture::None},
    };
    for (const Case& c : cases) {
        // Both cases update the one row for 10.1.0.5. Platform code 7 shows as "*BSD", and the
        // template column combines a name with a date.
        pane.OnInfo(Info("10.1.0.5", 1, 7, c.consoleHost, "3.2.0417"));
        ASSERT_EQ(model().RowCount(), 1);
        EXPECT_EQ(Cell(model(), 0, T::ColConsole), c.column9);
        EXPECT_EQ(T::PictureOf(model().Row(0), T::ColType), c.picture);
        EXPECT_EQ(Cell(model(), 0, T::ColPlatform), "*BSD");
        EXPECT_EQ(Cell(model(), 0, T::ColRuleVersion), "3.2.0417");
        EXPECT_EQ(Cell(model(), 0, T::ColTemplate), "default(2026-11-20)");
        // A detector counts as running under this console only when its row has the main console
        // picture.
        EXPECT_EQ(pane.IsRunningUnderThisConsole(Net("10.1.0.5"), 1),
                  c.picture != T::Picture::None);
    }
}

TEST_F(DetectorTableTest, ReportsFromTheAllOnesAddressChangeNothing) {
    pane.OnStatus(Status("255.255.255.255", 1));
    pane.OnInfo(Info("255.255.255.255", 1, 7, 0));
    EXPECT_EQ(model().RowCount(), 0);
}

// Adding a detector by hand makes a disconnected row for the full key and posts one start request
// carrying that key. Platform code 3 shows as "Win2k".
TEST_F(DetectorTableTest, AddDetectorAddsADisconnectedRowOnceAndAsksToStartIt) {
    const DetectorKey key{Net("10.1.0.7"), 4, 3};
    EXPECT_TRUE(table().AddDetector(key));
    ASSERT_EQ(console.posted.size(), 1u);
    EXPECT_EQ(console.posted[0].number, WM_AGENT_START);
    EXPECT_EQ(console.posted[0].key, key);
    EXPECT_EQ(Cell(model(), 0, T::ColState), "断开");
    EXPECT_EQ(Cell(model(), 0, T::ColPlatform), "Win2k");
    EXPECT_EQ(table().ReadRowKey(0), key);

    // Adding the same key again returns false, posts nothing, sends nothing and adds no row.
    EXPECT_FALSE(table().AddDetector(key));
    EXPECT_EQ(console.posted.size(), 1u);
    EXPECT_TRUE(console.sent.empty());
    EXPECT_EQ(model().RowCount(), 1);

    // Saved at exit as it reads back.
    ASSERT_EQ(pane.Detectors().size(), 1);
    EXPECT_EQ(pane.Detectors()[0].address, "10.1.0.7");
    EXPECT_EQ(pane.Detectors()[0].platform, 3);
}

TEST_F(DetectorTableTest, ObjectTypesSharingANameKeepTheirOwnRows) {
    // 12 and 14 are both "主机防火墙": each keeps its row and its own code.
    for (int i = 0; i < 2; ++i)
        for (const int type : {12, 14})
            pane.OnStatus(Status("10.1.0.5", type));
    ASSERT_EQ(model().RowCount(), 2);
    EXPECT_EQ(Cell(model(), 0, T::ColType), Cell(model(), 1, T::ColType));
    // The row key keeps type 14 even though its type text matches that of type 12.
    EXPECT_EQ(table().ReadRowKey(1).objectType, 14);
    EXPECT_EQ(Row("10.1.0.5", 14), 1);
}

TEST_F(DetectorTableTest, EveryChangeOfACellIsAnnounced) {
    // Each operation's changed cells (text, picture, bar) lie in the ranges it announced.
    const auto snapshot = [this] {
        std::vector<QString> cells;
        for (int r = 0; r < model().rowCount(); ++r)
            for (int c = 0; c < T::kColumns; ++c) {
                const QModelIndex i = model().index(r, c);
                cells.push_back(i.data().toString() + '|' +
                                QString::number(int(i.data(T::PictureRole).value<T::Picture>())) +
                                '|' + i.data(T::BarColourRole).toString());
            }
        return cells;
    };
    std::vector<std::pair<QModelIndex, QModelIndex>> announced;
    QObject::connect(
        &pane.Model(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& from, const QModelIndex& to) { announced.emplace_back(from, to); });
    pane.OnStatus(Status("10.1.0.5", 1, 10, 10));
    pane.OnStatus(Status("10.1.0.6", 4));

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps run in order and build on each other: "back" restores the host that "host lost"
    // cut off, and "link lost" then has running rows to disconnect.
    const Step steps[] = {
        {"status", [&] { pane.OnStatus(Status("10.1.0.5", 1, 90, 75, 12)); }},
        {"information", [&] { pane.OnInfo(Info("10.1.0.5", 1, 3, console.ownAddress)); }},
        {"secondary", [&] { pane.OnInfo(Info("10.1.0.5", 1, 7, 0x0B000001, "2.1")); }},
        {"stop",
         [&] {
             pane.OnStopNotice({Net("10.1.0.5"), 1});
         }},
        {"template",
         [&] {
             table().ClearTemplateCell({Net("10.1.0.5"), 1, 0});
         }},
        {"host lost",
         [&] {
             pane.OnStopNotice({Net("10.1.0.6"), ObjType::IdsChannel});
         }},
        {"back", [&] { pane.OnStatus(Status("10.1.0.6", 4)); }},
        {"link lost", [&] { pane.MarkAllDisconnected(); }},
    };
    for (const Step& step : steps) {
        const std::vector<QString> before = snapshot();
        announced.clear();
        step.run();
        const std::vector<QString> after = snapshot();
        int changed = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            if (before[i] == after[i])
                continue;
            ++changed;
            const int r = int(i) / T::kColumns;
            const int c = int(i) % T::kColumns;
            // A changed cell passes only if some announced range covers both its row and its
            // column.
            const bool covered =
                std::any_of(announced.begin(), announced.end(), [&](const auto& range) {
                    return range.first.row() <= r && r <= range.second.row() &&
                           range.first.column() <= c && c <= range.second.column();
                });
            EXPECT_TRUE(covered) << step.name << " row " << r << " column " << c;
        }
        // Each step must change at least one cell, so a step that does nothing cannot pass
        // unchecked.
        EXPECT_GT(changed, 0) << step.name;
    }
}

TEST_F(DetectorTableTest, ClearingTheTemplateCellAsksForInformationAgain) {
    pane.OnInfo(Info("10.1.0.5", 1, 7, 0));
    pane.OnStatus(Status("10.1.0.5", 1));
    const int before = console.CountSent(TOIType::GetInfo);
    // Emptying the template cell makes the row look as if it lacks information again, so the next
    // status report sends exactly one more request.
    table().ClearTemplateCell({Net("10.1.0.5"), 1, 0});
    EXPECT_TRUE(Cell(model(), 0, T::ColTemplate).isEmpty());
    pane.OnStatus(Status("10.1.0.5", 1));
    EXPECT_EQ(console.CountSent(TOIType::GetInfo), before + 1);
}

namespace {

// A message box that records its boxes and lets one more tick come while it is open.
class ReenteringBox : public MessageBox {
public:
    // Holds the callback that runs the extra tick while the box is open.
    explicit ReenteringBox(std::function<void()> tick) : tick_(std::move(tick)) {}
    // The callback runs only from the outermost Show. If the tick opens another box, that nested
    // Show records its text but does not run the tick again, so the recursion stops at one level.
    // Every box answers Ok.
    Answer Show(const QString&, const QString& text, Icon, Buttons) override {
        shown.push_back(text);
        if (depth_++ == 0)
            tick_();
        --depth_;
        return Answer::Ok;
    }
    std::vector<QString> shown;

private:
    std::function<void()> tick_;
    int depth_ = 0;
};

// master chooses between the console's own address and another host as the detector's console. A
// row with running false gets a stop notice after its reports.
struct UpgradeRow {
    const char* address;
    int type;
    bool master;
    bool running;
    quint32 cpu;
    const char* version;
};

} // namespace

class UpgradeTimerTest : public DetectorTableTest {};

TEST_F(UpgradeTimerTest, FirstIdleManagedNetworkDetectorWithAnOlderVersionIsUpgraded) {
    struct Case {
        const char* name;
        std::vector<UpgradeRow> rows;
        const char* templateVersion;
        bool upgradeRunning;
        const char* expected; // address, or nullptr for none
    };
    const Case cases[] = {
        {"idle", {{"10.3.0.1", 1, true, true, 29, "2.0.8"}}, "2.0.9", false, "10.3.0.1"},
        {"cpu 30", {{"10.3.0.1", 1, true, true, 30, "2.0.8"}}, "2.0.9", false, nullptr},
        {"secondary", {{"10.3.0.1", 1, false, true, 0, "2.0.8"}}, "2.0.9", false, nullptr},
        {"disconnected", {{"10.3.0.1", 1, true, false, 0, "2.0.8"}}, "2.0.9", false, nullptr},
        {"upgrade running", {{"10.3.0.1", 1, true, true, 0, "2.0.8"}}, "2.0.9", true, nullptr},
        {"not a network detector",
         {{"10.3.0.1", 16, true, true, 0, "2.0.8"}},
         "2.0.9",
         false,
         nullptr},
        {"same version", {{"10.3.0.1", 1, true, true, 0, "2.0.9"}}, "2.0.9", false, nullptr},
        {"byte-wise", {{"10.3.0.1", 1, true, true, 0, "2.0.10"}}, "2.0.9", false, "10.3.0.1"},
        {"first wins",
         {{"10.3.0.1", 1, true, true, 50, "1.0"},
          {"10.3.0.2", 1, true, true, 5, "1.0"},
          {"10.3.0.3", 1, true, true, 5, "1.0"}},
         "2.0",
         false,
         "10.3.0.2"},
    };
    for (const Case& c : cases) {
        RecordingConsole rc;
        DetectorWindow p(rc);
        rc.upgradeRunning = c.upgradeRunning;
        // One tebibyte of free disk keeps the low-disk warning out of these cases.
        p.Table().freeDiskBytes = [](const QString&) { return qint64(1) << 40; };
        QDir(rc.dir.path()).mkpath("template");
        QFile f(rc.dir.filePath("template/default.template"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The template header's rulever value is the version that each row is compared with.
        f.write(QByteArray("<?xml version='1.0'?>\r\n<root>\r\n<rulever value=\"") +
                c.templateVersion + "\" />\r\n</root>\r\n");
        f.close();
        for (const UpgradeRow& r : c.rows) {
            p.OnStatus(Status(r.address, r.type, r.cpu));
            p.OnInfo(Info(r.address, r.type, 7, r.master ? rc.ownAddress : 0x0B000001, r.version));
            if (!r.running)
                p.OnStopNotice({Net(r.address), r.type});
        }
        // Messages posted while the rows were set up are cleared, so only the check's own post is
        // counted.
        rc.posted.clear();
        p.Table().CheckDiskAndUpgrade();
        if (!c.expected) {
            EXPECT_TRUE(rc.posted.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(rc.posted.size(), 1u) << c.name;
        EXPECT_EQ(rc.posted[0].number, WM_AGENT_RULEUPGRADE) << c.name;
        EXPECT_EQ(rc.posted[0].second, 0) << c.name;
        EXPECT_EQ(rc.posted[0].key.ip, Net(c.expected)) << c.name;
        // Choosing a detector sets the console's upgradeRunning flag. While it is set, the next
        // check posts nothing, so upgrades go one at a time.
        EXPECT_TRUE(rc.upgradeRunning) << c.name;
        p.Table().CheckDiskAndUpgrade(); // one at a time
        EXPECT_EQ(rc.posted.size(), 1u) << c.name;
    }
}

TEST_F(UpgradeTimerTest, LowDiskWarningRepeatsPerTickButNeverStacks) {
    // 100 MiB of free space triggers the warning and 101 MiB does not.
    table().freeDiskBytes = [](const QString&) { return qint64(100) * 1048576; };
    // While the first warning is open, the box runs one more check. That nested check must not
    // show a second box.
    auto box = std::make_unique<ReenteringBox>([this] { table().CheckDiskAndUpgrade(); });
    ReenteringBox* seen = box.get();
    auto previous = MessageBox::Install(std::move(box));
    // These two ticks at 100 MiB each show one box and no nested box, giving two boxes in all. The
    // tick at 101 MiB shows none.
    table().CheckDiskAndUpgrade();
    table().CheckDiskAndUpgrade();
    table().freeDiskBytes = [](const QString&) { return qint64(101) * 1048576; };
    table().CheckDiskAndUpgrade();
    const std::vector<QString> shown = seen->shown;
    // Install returns the box it replaced, which is put back here so later tests get their usual
    // boxes.
    MessageBox::Install(std::move(previous));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "剩余硬盘空间不足，请清除不必要的文件或进行日志整理");
}

TEST(UpgradeChoiceTest, TemplateVersionIsReadFromTheHeader) {
    QTemporaryDir dir;
    // A missing file gives an empty version.
    EXPECT_TRUE(UpgradeChoice::TemplateRuleVersion(dir.filePath("missing")).isEmpty());
    const QString version = QString(70, QLatin1Char('9'));
    // UTF-16 as the console writes it, and the 63-character limit.
    QFile g(dir.filePath("u.template"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    const QString text =
        QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n<rulever value=\"%1\" "
                       "/>\r\n")
            .arg(version);
    // The FF FE byte order mark marks the text as UTF-16 little-endian, and each code unit is then
    // written as two bytes.
    g.write("\xFF\xFE", 2);
    g.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    g.close();
    // The 70-character value is cut to its first 63 characters.
    EXPECT_EQ(UpgradeChoice::TemplateRuleVersion(dir.filePath("u.template")), QByteArray(63, '9'));
}

TEST_F(DetectorTableTest, PagesSetTheCaptionAndTheMenuFollowsTheActions) {
    // Pages 0 to 4 set their own captions. Pages 11 and 12 lie outside the stack and leave the
    // caption of page 4 in place.
    const std::pair<int, const char*> pages[] = {
        {0, "探测器信息"}, {1, "CPU信息"},   {2, "内存信息"},  {3, "系统日志信息"},
        {4, "网络流量"},   {11, "网络流量"}, {12, "网络流量"}, // out of range: unchanged
    };
    for (const auto& [page, caption] : pages) {
        pane.ShowPage(page);
        EXPECT_EQ(pane.windowTitle(), QString::fromUtf8(caption)) << page;
    }
    EXPECT_NE(pane.findChild<QWidget*>("ChartIPv6"), nullptr);
    EXPECT_EQ(pane.Pages()->count(), DetectorWindow::kPages);

    QStringList shown;
    // Only visible actions are listed, with each separator written as "|", so the expected string
    // fixes both the order and the grouping.
    for (QAction* a : pane.PopupMenu()->actions())
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(shown.join(' '),
              "ActFlashAgentInfo | ActStartAgent ActStopAgent ActRestartAgent | ActAgcSet "
              "ActRuleSet ActComback | ActAsynAgentLog ActRestartSrv ActStopSrv | ActDeleteAgent "
              "ActAddAgent ActAgentUpdate | ActTCPSession | |");
    // The default action, the first item in the menu, is the one that refreshes a detector's
    // information.
    EXPECT_EQ(pane.PopupMenu()->defaultAction()->objectName(), "ActFlashAgentInfo");
}
