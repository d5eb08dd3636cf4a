/*
 * Drives the real AlertWindow inside the console's MainWindow over a temporary installation.
 * Alerts arrive through the Reports().alertReceived signal, and the window is worked through named
 * QActions, header clicks and mouse drags. The fixture's Start builds the window with one filter
 * list shared by AlertParts and the window. Start can run again on the same directory, which shows
 * that filter rules saved to disk come back. A scripted message box records each message shown and
 * hands out queued answers, so confirmation prompts neither block nor go unseen.
 */
#include "alerts/AlertWindow.h"
#include "AlertTestSupport.h"
#include "alerts/AlertParts.h"
#include "alerts/EventFilter.h"
#include "alerts/EventFilterDialog.h"
#include "public/ConsoleDateTime.h"
#include "shell/MainActions.h"
#include "shell/MainWindow.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::AlertBody;

// AddGlobalTestEnvironment runs during static initialisation, so gtest sets this environment up
// before any test here builds a widget.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// An alert message of a network detector, happening now.
AlertMessage Alert(const char* src, quint32 groups = 0x3, QByteArray msg = "probe") {
    // LogDate is the current wall-clock second, so each alert counts as happening now.
    const QByteArray now = QByteArray::number(LocalWallClockSeconds());
    // The body carries addresses as decimal host-order numbers, so the dotted text goes through
    // Net and then NetToHost.
    const QByteArray srcNumber = QByteArray::number(NetToHost(test::Net(src)));
    return AlertMessage{
        test::Net("10.10.0.1"), 1,
        AlertBody({"131073", "0", srcNumber, "80", "3232235778", "21", "m1", "m2",
                   QByteArray::number(groups), "500", "1", now, "0", "0", "", msg})};
}

// The console's main window over a temporary installation with the real alert window and the
// filter file.
class AlertWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // SetUp only prepares the directory; each test calls Start itself so that it can rebuild
        // the window later over the same files.
        ASSERT_TRUE(test::WriteLoopbackClassConf(dir.path()));
    }
    void Start() {
        // The same list reaches AlertParts and the window, so a rule added from the window changes
        // what the parts filter and save.
        auto filters = std::make_shared<EventFilterList>();
        ShellSeams seams;
        seams.parts = std::make_shared<AlertParts>(dir.path(), filters);
        seams.makeAlertPane = [this, filters] {
            // The detail callback only records the selected row's SequenceNumber, so tests can
            // check which row actDetailMsg acted on without opening a details dialog.
            return new AlertWindow(AlertWindowSeams{filters, [this](AlertWindow& w) {
                                                        if (const AlertRow* row = w.SelectedRow())
                                                            detailsOf << row->SequenceNumber;
                                                    }});
        };
        seams.exitPauseMs = 0;
        mainWindow = std::make_unique<MainWindow>(dir.path(), std::move(seams));
        mainWindow->CreateChildWindows();
        // Alerts() returns the pane through its base type; the assert stops the test if the pane
        // is not an AlertWindow.
        window = dynamic_cast<AlertWindow*>(mainWindow->Alerts());
        ASSERT_NE(window, nullptr);
        // Clearing the box drops whatever startup showed, so checks on box->Seen() cover only the
        // test's own steps.
        box->Clear();
    }
    void Trigger(const char* action) {
        mainWindow->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    // Each number picks a child row under the previous index, starting at the root in column 0, so
    // {0, 1} is the second row of the first group.
    QModelIndex Select(std::initializer_list<int> path) {
        QModelIndex index;
        for (int row : path)
            index = window->Tree()->model()->index(row, 0, index);
        window->Tree()->setCurrentIndex(index);
        return index;
    }
    // Destroys the main window explicitly, while the box and the directory still exist.
    void TearDown() override { mainWindow.reset(); }

    QTemporaryDir dir;
    test::ScopedScriptedBox box;
    std::unique_ptr<MainWindow> mainWindow;
    AlertWindow* window = nullptr;
    QList<quint32> detailsOf;
};

TEST_F(AlertWindowTest, TreeShowsGroupsRowsAndTheCaption) {
    Start();
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1", 0x3));
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.2", 0x2));
    // Grouping 0 is by severity, named in the caption after the two fixed prefixes.
    EXPECT_EQ(window->windowTitle(), "日志信息::分类方式::危害程度");
    QAbstractItemModel* model = window->Tree()->model();
    // The 0x3 alert lands in the high-risk group at top-level row 0, and the 0x2 alert in the
    // medium group below it.
    const QModelIndex high = model->index(0, 0);
    EXPECT_EQ(high.data().toString(), "高风险");
    EXPECT_EQ(high.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 0x80, 0x80));
    EXPECT_EQ(high.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(model->index(0, 0, high).data(AlertTreeModel::kPictureRole).toInt(),
              int(AlertPicture::High));
    EXPECT_EQ(model->index(0, 0, model->index(1, 0)).data(AlertTreeModel::kPictureRole).toInt(),
              int(AlertPicture::Medium));
    EXPECT_TRUE(window->Tree()->isExpanded(high));
    ASSERT_EQ(model->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_FALSE(window->Tree()->isColumnHidden(c)) << c;
    QCoreApplication::processEvents(); // the counters show on the next turn of the event loop
    // Status field 1 counts both alerts.
    EXPECT_EQ(mainWindow->StatusText(1), "共发生2(2)次攻击");

    const QModelIndex row = Select({0, 0});
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(), "10.0.0.1");
    ASSERT_NE(window->SelectedRow(), nullptr);
    EXPECT_EQ(window->SelectedRow()->RuleID, 500u);
    Trigger("actDetailMsg");
    // The first alert received has SequenceNumber 1.
    EXPECT_EQ(detailsOf, QList<quint32>{1});
    Trigger("ActCollapseAll");
    EXPECT_FALSE(window->Tree()->isExpanded(high));
    Trigger("ActExpandAll");
    EXPECT_TRUE(window->Tree()->isExpanded(high));
}

TEST_F(AlertWindowTest, SideBarLockAndClearReachTheWindow) {
    Start();
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1"));
    emit mainWindow->Reports().alertReceived(Alert("192.1.5.6"));
    // Grouping 2 files rows by source address, with top-level rows named by the first octet.
    mainWindow->Alerts()->SetGrouping(2);
    EXPECT_EQ(window->windowTitle(), "日志信息::分类方式::源地址");
    EXPECT_EQ(window->Tree()->model()->index(0, 0).data().toString(), "192"); // newest on top
    emit window->Tree()->header()->sectionClicked(0); // sorts in the subnet views, as numbers
    // As numbers, 10 comes before 192.
    EXPECT_EQ(window->Tree()->model()->index(0, 0).data().toString(), "10");
    mainWindow->Alerts()->SetGrouping(0);
    emit window->Tree()->header()->sectionClicked(0); // but not in the others
    EXPECT_EQ(window->Tree()->model()->index(0, 0).data().toString(), "高风险");
    Trigger("actLockFrm");
    // Locking adds a suffix to the caption.
    EXPECT_TRUE(window->windowTitle().endsWith("--锁定中（画面停止更新）"));
    // Clearing asks for confirmation; the queued Yes lets it go ahead.
    box->QueueAnswer(MessageBox::Answer::Yes);
    Trigger("ActClearAllLog");
    QAbstractItemModel* model = window->Tree()->model();
    ASSERT_EQ(model->rowCount(), 3); // the fixed groups, empty
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(model->rowCount(model->index(g, 0)), 0);
    // The lock survives the clear.
    EXPECT_TRUE(window->windowTitle().endsWith("--锁定中（画面停止更新）"));
}

TEST_F(AlertWindowTest, IgnoreActionsAndTheEditorKeepTheirRulesAcrossARestart) {
    Start();
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.200"));
    // The markup characters in this name check that the editor shows them as plain text.
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.7", 0x3, "<a&b>"));
    EXPECT_EQ(mainWindow->StatusText(3), "共加载了0条事件过滤规则");
    Trigger("ActFilteAllSrc"); // nothing selected: nothing happens
    EXPECT_TRUE(box->Seen().empty());
    Select({0, 1});
    Trigger("ActFilteAllSrc");
    // Row {0, 0} is the "<a&b>" alert with sequence 2. Ignoring its event adds a rule on rule 500,
    // which every alert in this test carries.
    Select({0, 0});
    Trigger("ActEventFilter");
    EXPECT_EQ(mainWindow->StatusText(3), "共加载了2条事件过滤规则");
    // The confirmation starts with the row's ID.
    EXPECT_EQ(box->Seen().back().text.left(5), "ID：2\r");

    // The editor opens a modal dialog whose event loop blocks Trigger, so this zero-delay timer
    // runs inside that loop and drives the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<EventFilterDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTreeWidget* list = dialog->List();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // Column 2 holds the source and column 1 the event name.
        EXPECT_EQ(list->topLevelItem(0)->text(2), "10.0.0.200");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "<a&b>");
        // Delete stays disabled until an item is current.
        EXPECT_FALSE(dialog->DeleteAction()->isEnabled());
        list->setCurrentItem(list->topLevelItem(1));
        // Removing the event rule matters: left in place, it would hide every rule-500 alert after
        // the restart.
        dialog->DeleteAction()->trigger();
        dialog->accept();
    });
    Trigger("ActEditEventFilter");
    EXPECT_EQ(mainWindow->StatusText(3), "共加载了1条事件过滤规则");

    // Closing and rebuilding the window on the same directory reloads the filter file the editor
    // saved.
    mainWindow->CloseWithoutQuestions();
    mainWindow.reset();
    Start();
    EXPECT_EQ(mainWindow->StatusText(3), "共加载了1条事件过滤规则");
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.200"));
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.8"));
    EXPECT_EQ(window->Tree()->model()->rowCount(window->Tree()->model()->index(0, 0)), 1);
}

TEST_F(AlertWindowTest, SelectionGoesWithItsRowWhenTheRowIsCut) {
    Start();
    // With both limits set to 5, each alert past the fifth pushes the oldest row out, as the
    // traces below show.
    mainWindow->Alerts()->SetLimits(5, 5);
    for (int i = 0; i < 5; ++i)
        emit mainWindow->Reports().alertReceived(Alert("10.0.0.1"));
    // Rows run 5, 4, 3, 2, 1 by sequence number, so {0, 3} selects sequence 2.
    Select({0, 3});
    emit mainWindow->Reports().alertReceived(
        Alert("10.0.0.1")); // the selected row moves down, still there
    ASSERT_NE(window->SelectedRow(), nullptr);
    EXPECT_EQ(window->SelectedRow()->SequenceNumber, 2u);
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1")); // now it is cut
    // The seventh alert leaves rows 7 to 3. The selection goes away with its row instead of moving
    // to another, so there is no detail row and the ignore action has nothing to act on.
    EXPECT_EQ(window->SelectedNode(), nullptr);
    EXPECT_FALSE(mainWindow->Alerts()->HasDetailRow());
    Trigger("ActFilteAllSrc");
    EXPECT_TRUE(box->Seen().empty());
}

// Ctrl+L's action: what comes during the lock shows after it, newest on top.
TEST_F(AlertWindowTest, AlertsThatCameDuringTheLockShowWhenItIsReleased) {
    Start();
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1"));
    Trigger("actLockFrm");
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.2"));
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.3"));
    QAbstractItemModel* model = window->Tree()->model();
    const QModelIndex high = model->index(0, 0);
    // While locked, the tree keeps its old contents: the high group still shows only the first
    // alert.
    EXPECT_EQ(model->rowCount(high), 1);
    Trigger("actLockFrm");
    // A second trigger releases the lock.
    EXPECT_FALSE(window->IsFrozen());
    ASSERT_EQ(model->rowCount(high), 3);
    QStringList sources;
    for (int r = 0; r < 3; ++r)
        sources << model->index(r, 3, high).data().toString();
    EXPECT_EQ(sources.join(' '), "10.0.0.3 10.0.0.2 10.0.0.1");
}

// Drags the right edge of a header section by `dx` pixels, as the operator does.
void DragSectionEdge(QHeaderView* header, int column, int dx) {
    QWidget* viewport = header->viewport();
    // The press point is one pixel inside the section's right edge at mid-height, where the header
    // offers resizing.
    const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                      header->height() / 2);
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // A move event carries no button of its own, while press and release name the left button;
        // the last argument gives the buttons held.
        QMouseEvent event(type, at, viewport->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // Moving there first without a button lets the header notice the resize handle before the
    // press.
    send(QEvent::MouseMove, edge, Qt::NoButton);
    send(QEvent::MouseButtonPress, edge, Qt::LeftButton);
    send(QEvent::MouseMove, edge + QPoint(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, edge + QPoint(dx, 0), Qt::NoButton);
}

// Columns take the width of what they show when the first rows come, the last one the rest of
// the tree; a longer name later widens its column (a shorter one narrows nothing); a width the
// operator sets stays, through new rows, regrouping and clearing.
TEST_F(AlertWindowTest, ColumnsFitTheirTextsAndKeepTheOperatorsWidths) {
    Start();
    // The window is shown and sized so that fonts and section widths are real.
    mainWindow->resize(1600, 1000);
    mainWindow->show();
    QTreeView* tree = window->Tree();
    tree->resize(1200, 600);
    QHeaderView* header = tree->header();
    // Column indexes of the event name, the time and the last column.
    const int event = 2, time = 1, last = 5;
    auto width = [tree](const QByteArray& text) {
        return tree->fontMetrics().horizontalAdvance(QString::fromLatin1(text));
    };
    const QByteArray name = "A very long event name that an operator must read to the end";
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1", 0x3, name));
    EXPECT_GE(header->sectionSize(event), width(name));
    EXPECT_GE(header->sectionSize(time), width(AlertTimeText(0).toLatin1()));
    // The last column ends exactly at the viewport's right edge.
    EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last),
              tree->viewport()->width());
    const QByteArray longer = name + " and on and on";
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1", 0x3, longer));
    EXPECT_GE(header->sectionSize(event), width(longer));
    const int fitted = header->sectionSize(event);
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1", 0x3, "x"));
    // A shorter name leaves the fitted width unchanged.
    EXPECT_EQ(header->sectionSize(event), fitted);

    DragSectionEdge(header, event, -60);
    // After the drag, the width is the fitted width less 60 pixels, and it no longer follows the
    // texts.
    const int chosen = fitted - 60;
    ASSERT_EQ(header->sectionSize(event), chosen);
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1", 0x3, longer + longer));
    EXPECT_EQ(header->sectionSize(event), chosen);
    mainWindow->Alerts()->SetGrouping(int(AlertGrouping::Detector));
    EXPECT_EQ(header->sectionSize(event), chosen);
    mainWindow->Alerts()->SetGrouping(int(AlertGrouping::Severity));
    box->QueueAnswer(MessageBox::Answer::Yes);
    Trigger("ActClearAllLog");
    emit mainWindow->Reports().alertReceived(Alert("10.0.0.1", 0x3, longer + longer));
    EXPECT_EQ(header->sectionSize(event), chosen);
}

TEST_F(AlertWindowTest, ContextMenuListsTheFrameActionsInOrder) {
    Start();
    QStringList names;
    // Separators become "|", submenus put their title and "/" before their items, and plain
    // actions give their objectName, so the string records both order and nesting.
    std::function<void(QMenu*, QString)> walk = [&](QMenu* menu, QString prefix) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                names << prefix + "|";
            else if (a->menu())
                walk(a->menu(), prefix + a->text() + "/");
            else
                names << prefix + a->objectName();
        }
    };
    walk(window->ContextMenu(), "");
    EXPECT_EQ(names.join(' '),
              "actDetailMsg | 事件过滤/ActEventFilter 事件过滤/ActFilteEventWithSrc "
              "事件过滤/ActFilteEventWithDst 事件过滤/ActFilteAllSrc 事件过滤/ActFilteAllDst "
              "事件过滤/ActFilteSrcWithDst ActEditEventFilter | actLockFrm ActExpandAll "
              "ActCollapseAll | 转换IP/ActUseIP 转换IP/ActGetMacName 转换IP/ActOPXBook 转换IP/| "
              "转换IP/ActClearIP2MAC | ActClearAllLog");
}

} // namespace
} // namespace lk
