// The detector window as the operator meets it: the row that commands act on, rows of object
// types the catalog does not know, and the detectors saved at exit.
#include "DetectorTestSupport.h"
#include "detectors/ActionStates.h"
#include "detectors/ActivateDetectorDialog.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorTable.h"
#include "detectors/EventGuard.h"
#include "messaging/ConsoleErrors.h"
#include "platform/DebugLog.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;
using T = DetectorTableModel;

namespace {

const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// Collects the debug log while it lives.
class DebugLines {
public:
    DebugLines() {
        DebugLog::SetSink([this](const QString& line) { lines.push_back(line); });
    }
    ~DebugLines() { DebugLog::SetSink({}); }
    std::vector<QString> lines;
};

// Three detectors on screen: a running network detector this console manages, a stopped one
// it manages, and a running firewall adapter of another console.
class DetectorSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane.OnInfo(Info("10.1.0.1", 1, 7, console.ownAddress));
        pane.OnInfo(Info("10.1.0.2", 1, 7, console.ownAddress));
        pane.OnStopNotice({Net("10.1.0.2"), 1});
        pane.OnInfo(Info("10.1.0.3", 4, 3, 0x0B000001));
        pane.resize(1100, 300);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }
    void TearDown() override {
        if (QMenu* menu = pane.PopupMenu())
            menu->hide();
    }
    QTableView* Grid() { return pane.Grid(); }
    QPoint CellCentre(int row) {
        return Grid()->visualRect(Grid()->model()->index(row, T::ColType)).center();
    }
    void ContextMenuAt(const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Grid()->viewport(), &event);
    }
    // The row the commands act on, and what they allow, as the main window sees it.
    std::string CommandState() {
        const DetectorKey& k = console.current;
        return DottedFromNet(k.ip).toStdString() + " start " +
               (console.actions["ActStartAgent"]->isEnabled() ? "on" : "off") + " stop " +
               (console.actions["ActStopAgent"]->isEnabled() ? "on" : "off") + " refresh " +
               (console.actions["ActFlashAgentInfo"]->isEnabled() ? "on" : "off");
    }

    RecordingConsole console;
    DetectorWindow pane{console};
};

} // namespace

TEST_F(DetectorSelectionTest, ArrowKeysMoveTheRowThatCommandsActOn) {
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(0));
    EXPECT_EQ(CommandState(), "10.1.0.1 start off stop on refresh on");
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "10.1.0.2 start on stop off refresh off"},
        {Qt::Key_Down, "10.1.0.3 start off stop off refresh on"},
        {Qt::Key_Up, "10.1.0.2 start on stop off refresh off"},
        {Qt::Key_Up, "10.1.0.1 start off stop on refresh on"},
    };
    for (const auto& [key, expected] : steps) {
        QTest::keyClick(Grid(), key);
        EXPECT_EQ(CommandState(), expected) << QTest::toString(key);
        EXPECT_EQ(console.current, pane.Table().ReadRowKey(Grid()->currentIndex().row()));
    }
}

TEST_F(DetectorSelectionTest, ContextMenuActsOnTheRowUnderTheCursor) {
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(0));
    ContextMenuAt(CellCentre(1));
    ASSERT_TRUE(pane.PopupMenu()->isVisible());
    EXPECT_EQ(CommandState(), "10.1.0.2 start on stop off refresh off");
    EXPECT_EQ(Grid()->selectionModel()->selectedRows().value(0).row(), 1);
    pane.PopupMenu()->hide();

    // Below the last row there is no detector: nothing to act on.
    ContextMenuAt(QPoint(CellCentre(2).x(), Grid()->viewport()->height() - 2));
    for (const char* name : DetectorActionNames())
        EXPECT_FALSE(console.actions[name]->isEnabled()) << name;
    EXPECT_TRUE(Grid()->selectionModel()->selectedRows().isEmpty());
}

TEST(UnknownObjectTypeTest, ARowOfAnUnknownTypeNeverStopsTheLookupOfOthers) {
    // The row comes from a report of an object type without a name, or from an activation
    // key of one (code 3 has no name either).
    for (const bool byReport : {true, false}) {
        RecordingConsole console;
        DetectorWindow pane(console);
        const QAbstractItemModel& model = pane.Model();
        if (byReport)
            pane.OnStatus(Status("10.1.0.7", 99));
        else
            pane.Table().AddDetector({Net("10.1.0.7"), 3, 3});
        ASSERT_EQ(Cell(model, 0, T::ColType), "-");

        pane.OnStatus(Status("10.1.0.8", 1));
        pane.OnInfo(Info("10.1.0.9", 16, 3, console.ownAddress));
        pane.OnStopNotice({Net("10.1.0.9"), 16});
        ScopedScriptedBox box;
        ActivateDetectorDialog dialog(pane.Table(), console);
        dialog.AddressEdit()->setText("10.1.0.10");
        dialog.KindList()->setCurrentIndex(0);
        EXPECT_EQ(dialog.Add(), "") << byReport;

        ASSERT_EQ(model.rowCount(), 4) << byReport;
        EXPECT_TRUE(pane.Table().IsDetectorRunning({Net("10.1.0.8"), 1, 0}));
        EXPECT_EQ(Cell(model, 2, T::ColAddress), "10.1.0.9");
        EXPECT_EQ(Cell(model, 2, T::ColState), "断开");
        EXPECT_EQ(Cell(model, 3, T::ColType), "网络探测器");
        // The row of the unknown type is found as any other.
        pane.OnStatus(Status("10.1.0.7", byReport ? 99 : 3));
        EXPECT_EQ(model.rowCount(), 4) << byReport;
        EXPECT_EQ(Cell(model, 0, T::ColState), "正常") << byReport;
    }
}

TEST(UnknownObjectTypeTest, SavedDetectorsOfAnUnknownTypeAreSkippedWithADebugLine) {
    DebugLines debug;
    RecordingConsole console;
    DetectorWindow pane(console);
    // Type 0 is what an unknown type was saved as before; 99 is saved as it came.
    const SavedDetector saved[] = {
        {"10.1.0.7", 0, 3},
        {"10.1.0.8", 99, 7},
        {"10.1.0.9", 1, 7},
        {"10.1.0.10", 16, 3},
    };
    for (const SavedDetector& d : saved)
        pane.AddDetector(d);
    ASSERT_EQ(pane.Model().rowCount(), 2);
    EXPECT_EQ(Cell(pane.Model(), 0, T::ColAddress), "10.1.0.9");
    EXPECT_EQ(Cell(pane.Model(), 1, T::ColAddress), "10.1.0.10");
    ASSERT_EQ(debug.lines.size(), 2u);
    EXPECT_TRUE(debug.lines[0].contains("10.1.0.7")) << debug.lines[0].toStdString();
    EXPECT_TRUE(debug.lines[1].contains("10.1.0.8")) << debug.lines[1].toStdString();

    // A detector of an unknown type that reported in this run is saved, and skipped again at
    // the next start.
    pane.OnStatus(Status("10.1.0.11", 99));
    const QList<SavedDetector> atExit = pane.Detectors();
    ASSERT_EQ(atExit.size(), 3);
    RecordingConsole nextConsole;
    DetectorWindow next(nextConsole);
    for (const SavedDetector& d : atExit)
        next.AddDetector(d);
    EXPECT_EQ(next.Model().rowCount(), 2);
    EXPECT_EQ(debug.lines.size(), 3u);
}

namespace {

// A console whose requests to the main window fail, and its requests to detectors while
// `failRequests` is set.
class FailingConsole : public RecordingConsole {
public:
    void PostToMain(int, const DetectorKey&, qint64) override { Fail(); }
    void SendToMain(int, const DetectorKey&, qint64) override { Fail(); }
    quint32 SendRequest(quint32 dip, qint32 dobj, quint32 type, const QByteArray& body) override {
        if (failRequests)
            Fail();
        return RecordingConsole::SendRequest(dip, dobj, type, body);
    }
    bool failRequests = false;

private:
    static void Fail() { throw ConnectionError(QStringLiteral("main window gone")); }
};

} // namespace

TEST(EventGuardTest, AFailureEndsItsEventWithABoxAndTheWindowLivesOn) {
    FailingConsole console;
    DetectorWindow pane(console);
    ScopedScriptedBox box;
    DetectorCommands commands(console, [&] { return &pane.Table(); });
    ActivateDetectorDialog dialog(pane.Table(), console);
    pane.Table().freeDiskBytes = [](const QString&) -> qint64 {
        throw ConnectionError(QStringLiteral("disk unreadable"));
    };

    struct Case {
        const char* event;
        std::function<void()> raise;
        const char* shown;
    };
    const Case cases[] = {
        {"timer tick",
         [&] {
             pane.TimeUpdate()->start(1);
             WaitFor([&] { return !box->Seen().empty(); });
             pane.TimeUpdate()->stop();
         },
         "disk unreadable"},
        {"server restart",
         [&] {
             console.current = {Net("10.1.0.5"), 1, 7};
             // As the approved command runs it; the question is answered yes.
             console.failRequests = true;
             EventGuard::Run([&] {
                 commands.ConfirmAndSend(DetectorRequest::RebootHost, QStringLiteral("重启服务器"));
             });
             console.failRequests = false;
         },
         "main window gone"},
        {"activation",
         [&] {
             dialog.AddressEdit()->setText("10.1.0.6");
             dialog.KindList()->setCurrentIndex(0);
             dialog.findChild<QPushButton*>("btnAdd")->click();
         },
         "main window gone"},
    };
    for (const Case& c : cases) {
        box->Clear();
        c.raise();
        ASSERT_FALSE(box->Seen().empty()) << c.event;
        EXPECT_EQ(box->Seen().back().text, QString::fromUtf8(c.shown)) << c.event;
        EXPECT_EQ(box->Seen().back().caption, "入侵侦测系统") << c.event;
    }
    // The window still takes reports.
    pane.OnStatus(Status("10.1.0.8", 1));
    EXPECT_TRUE(pane.Table().IsDetectorRunning({Net("10.1.0.8"), 1, 0}));
}
