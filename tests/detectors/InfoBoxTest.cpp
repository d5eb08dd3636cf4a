// The waiting box: its lines, its window messages and what it tells the main window.
#include "DetectorTestSupport.h"
#include "shell/WaitingBox.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

// Registers the widgets application environment with gtest before any test in this file runs.
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// Stands for the main window: records the window messages it receives.
class Receiver : public QObject {
public:
    // Takes a WindowMessage and records its number and first argument, returning true as handled;
    // every other event goes on to QObject::event.
    bool event(QEvent* e) override {
        if (const WindowMessage* m = WindowMessage::From(e)) {
            got.emplace_back(m->Number(), m->First());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<std::pair<int, qint64>> got;
};

} // namespace

TEST(InfoBoxTest, WindowMessagesFillTheBoxAndClosingTellsTheMainWindow) {
    Receiver main;
    QPointer<WaitingBox> box = new WaitingBox(&main);
    box->show();
    // Showing the box is enough to send the open state 1 to its parent.
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0], std::make_pair(int(WM_INFO_OPENSTATE), qint64(1)));

    PostWindowMessage(box, WM_INFO_SETLABEL, {}, 0, 0, QStringLiteral("文件传送中......"));
    PostWindowMessage(box, WM_INFO_ADDLINE, {}, 1, 0, QStringLiteral("准备传输文件"));
    PostWindowMessage(box, WM_INFO_ADDLINE, {}, 7, 0, QStringLiteral("icon out of range"));
    PostWindowMessage(box, WM_INFO_SETBUTTON, {}, 0, 0, QStringLiteral("停止"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->findChild<QLabel*>("messageLabel")->text(), "文件传送中......");
    ASSERT_EQ(box->LineCount(), 2);
    EXPECT_EQ(box->LineText(0), "准备传输文件");
    EXPECT_EQ(box->LineIcon(0), WaitingIcon::Warning);
    EXPECT_EQ(box->LineIcon(1), WaitingIcon::Information);
    EXPECT_EQ(box->Button()->text(), "停止");

    PostWindowMessage(box, WM_INFO_TRANSFERERROR);
    QCoreApplication::processEvents();
    // After the transfer error the box is hidden and has one more line, but it is only queued for
    // deletion.
    ASSERT_TRUE(box); // freed later
    EXPECT_EQ(box->LineText(2), "文件传输中发生错误");
    EXPECT_FALSE(box->isVisible());
    // Flushing the DeferredDelete events runs the pending deleteLater, which frees the box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
    const std::vector<std::pair<int, qint64>> closing = {
        {WM_INFO_OPENSTATE, 1}, {WM_INFO_OPENSTATE, 0}, {WM_INFO_CLOSED, 0}};
    EXPECT_EQ(main.got, closing);
}
