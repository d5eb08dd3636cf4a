// The activation dialog: its checks, its messages and the rows it adds.
#include "DetectorTestSupport.h"
#include "detectors/ActivateDetectorDialog.h"
#include "detectors/DetectorTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;
using T = DetectorTableModel;

namespace {
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);
}

TEST(ActivationTest, KindListHasADashForTheAbsentCode) {
    RecordingConsole console;
    DetectorWindow pane(console);
    ActivateDetectorDialog dialog(pane.Table(), console);
    QComboBox* kinds = dialog.KindList();
    ASSERT_EQ(kinds->count(), 7);
    EXPECT_EQ(kinds->itemText(0), "网络探测器    (*BSD)");
    EXPECT_EQ(kinds->itemText(3), "-");
    EXPECT_EQ(kinds->itemText(6), "内网探测器    (Win2k)");
    EXPECT_EQ(dialog.AddressEdit()->text(), "0.0.0.0");
}

TEST(ActivationTest, AddChecksAddressKindAndDuplicates) {
    struct Step {
        const char* address;
        int kindIndex;       // -1: none chosen
        const char* message; // "" when added
        int rows;            // rows afterwards
    };
    // Choosing index 3, the dash, gets the same refusal as choosing nothing at all, so the dash
    // never counts as a kind.
    const Step steps[] = {
        {"0.0.0.0", 0, "探测器IP地址输入错误", 0},
        {"10.4.0.1", -1, "需要选定探测器类型", 0},
        {"10.4.0.1", 3, "需要选定探测器类型", 0},
        {"10.4.0.1", 0, "", 1},
        {"10.4.0.1", 1, "已经存在相同的探测器", 1}, // Win2k network detector: same type
        {"10.4.0.1", 4, "", 2},                     // firewall adapter: a second row
        {"10.4.0.2", 1, "", 3},
    };
    RecordingConsole console;
    DetectorWindow pane(console);
    ScopedScriptedBox box;
    ActivateDetectorDialog dialog(pane.Table(), console);
    for (const Step& s : steps) {
        dialog.AddressEdit()->setText(QString::fromLatin1(s.address));
        dialog.KindList()->setCurrentIndex(s.kindIndex);
        // The posted count is taken before each add, so each step checks only its own start
        // message.
        const size_t posted = console.posted.size();
        // The box is cleared on every step, so Seen() holds only the message shown for this step.
        box->Clear();
        const QString message = dialog.Add();
        EXPECT_EQ(message, QString::fromUtf8(s.message)) << s.address << " " << s.kindIndex;
        EXPECT_EQ(pane.Model().RowCount(), s.rows) << s.address << " " << s.kindIndex;
        // A non-empty expected message marks a refused add: exactly one box is shown and nothing
        // is posted.
        if (*s.message) {
            ASSERT_EQ(box->Seen().size(), 1u);
            EXPECT_EQ(box->Seen()[0].caption, "入侵侦测系统");
            EXPECT_EQ(console.posted.size(), posted); // nothing started
        } else {
            EXPECT_TRUE(box->Seen().empty());
            ASSERT_EQ(console.posted.size(), posted + 1);
            EXPECT_EQ(console.posted.back().number, WM_AGENT_START);
        }
        // The dialog keeps its fields.
        EXPECT_EQ(dialog.AddressEdit()->text(), QString::fromLatin1(s.address));
    }
    const DetectorTableModel& m = pane.Model();
    EXPECT_EQ(Cell(m, 1, T::ColType), "防火墙适配器");
    EXPECT_EQ(Cell(m, 1, T::ColPlatform), "*BSD");
    EXPECT_EQ(Cell(m, 2, T::ColPlatform), "Win2k"); // kind 2
    EXPECT_EQ(Cell(m, 2, T::ColState), "断开");
    // Activation only posts to the main window; nothing is sent to a detector directly.
    EXPECT_TRUE(console.sent.empty());
}
