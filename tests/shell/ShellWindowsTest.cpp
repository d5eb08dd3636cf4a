/*
 * Checks the shell's small windows: the exit query dialog's texts and the choice each button
 * records, the tips dialog's report of its checkbox, the splash screen's flags and self-closing
 * timer, and the about box's lines built from given machine facts. Modal dialogs are driven by
 * zero-delay single-shot timers queued before exec or Show, so the clicks run inside the dialog's
 * own event loop.
 */
#include "WidgetTestSupport.h"
#include "shell/AboutDialog.h"
#include "shell/ExitQueryDialog.h"
#include "shell/SplashScreen.h"
#include "shell/TipsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lk;

namespace {

// Registering the environment during static initialization makes the QApplication before any test
// of this binary runs.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// Gathers the non-empty texts of every label below the widget at any depth, so tests can look for
// a sentence without knowing the layout.
QStringList LabelTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

TEST(CloseQueryDialog, TextsAndEachButton) {
    const std::pair<const char*, ExitQueryDialog::Choice> buttons[] = {
        {"确定", ExitQueryDialog::Choice::Save},
        {"退出", ExitQueryDialog::Choice::DontSave},
        {"取消", ExitQueryDialog::Choice::Cancel},
    };
    for (const auto& [caption, choice] : buttons) {
        ExitQueryDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "中央控制台");
        const QStringList texts = LabelTexts(dialog);
        EXPECT_TRUE(texts.contains("是否保存所有的探测器条目?"));
        EXPECT_TRUE(texts.contains("保存的探测器下次启动时会自动出现在探测器状态面版上"));
        auto* box = dialog.findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "以后不再提醒");
        // The box is ticked only in the Save round, so the checks below also prove that
        // DontAskAgain follows the box and not the button.
        box->setChecked(choice == ExitQueryDialog::Choice::Save);

        QPushButton* button = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption))
                button = b;
        ASSERT_NE(button, nullptr) << caption;
        bool dontAsk = false;
        // Both timers fire once exec has started its loop, and the second is queued after the
        // click, so it reads the box's state as the dialog closes.
        QTimer::singleShot(0, button, &QPushButton::click);
        QTimer::singleShot(0, [&] { dontAsk = dialog.DontAskAgain(); });
        dialog.exec();
        EXPECT_EQ(dialog.GetChoice(), choice) << caption;
        EXPECT_EQ(dontAsk, choice == ExitQueryDialog::Choice::Save);
    }
}

TEST(TipDialog, ReportsTheDoNotRemindBox) {
    // Show is modal, so the check runs from a timer that finds the open dialog as the active modal
    // widget, sets the box and accepts; Show's return must then equal the box state.
    for (bool check : {false, true}) {
        QTimer::singleShot(0, [check] {
            auto* tips = qobject_cast<TipsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(tips, nullptr);
            EXPECT_EQ(tips->windowTitle(), "提示");
            EXPECT_EQ(tips->Text(), TipTexts::ViewSwitch());
            tips->findChild<QCheckBox*>()->setChecked(check);
            tips->accept();
        });
        EXPECT_EQ(TipsDialog::Show(nullptr, TipTexts::ViewSwitch()), check);
    }
}

TEST(SplashWindow, BorderlessOnTopAndClosesItselfByItsTimer) {
    QPointer<SplashScreen> splash = new SplashScreen;
    EXPECT_EQ(splash->size(), QSize(400, 250));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->Timer()->interval(), 3000);
    EXPECT_TRUE(splash->Timer()->isActive());
    splash->show();
    // The QPointer turns null once the splash is destroyed on its timeout, which WaitFor polls
    // for.
    splash->Timer()->start(0); // as if three seconds had passed
    EXPECT_TRUE(test::WaitFor([&] { return splash.isNull(); }));
}

TEST(AboutBox, ShowsVersionCreditsAndMachine) {
    // Free memory given as -1 is expected to appear as a lone dash after its label, and the total
    // is printed in KB as given.
    SystemFacts facts{"host1", "op", "Debian GNU/Linux 12", 16384000, -1};
    AboutDialog about(facts);
    EXPECT_EQ(about.windowTitle(), "关于岚镜");
    const QString all = LabelTexts(about).join("\n");
    for (const char* line :
         {"版本号: 2.5 (SP1)", "计算机名称: host1", "当前用户: op", "操作系统: Debian GNU/Linux 12",
          "物理内存总数: 16384000 KB", "物理内存剩余: -", "OpenSSL"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(line))) << line;
}

} // namespace
