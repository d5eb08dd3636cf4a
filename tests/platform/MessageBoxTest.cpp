#include "platform/MessageBox.h"
#include "platform/DebugLog.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace lk {
namespace {

// A console closing on a termination signal must not wait for anyone: every box is logged
// and answered without doing what only an operator may confirm.
TEST(UnattendedMessageBoxTest, LogsEveryBoxAndNeverConfirms) {
    QStringList logged;
    DebugLog::SetSink([&](const QString& t) { logged << t; });
    struct Case {
        MessageBox::Buttons buttons;
        MessageBox::Answer answer;
    };
    const Case cases[] = {
        {MessageBox::Ok, MessageBox::Answer::Ok},
        {MessageBox::Yes | MessageBox::No, MessageBox::Answer::No},
        {MessageBox::Yes | MessageBox::No | MessageBox::Cancel, MessageBox::Answer::No},
        {MessageBox::Ok | MessageBox::Cancel, MessageBox::Answer::Cancel},
    };
    UnattendedMessageBox box;
    for (const Case& c : cases)
        EXPECT_EQ(box.Show(QStringLiteral("入侵侦测系统"), QStringLiteral("open file error"),
                           MessageBox::Icon::Exclamation, c.buttons),
                  c.answer)
            << c.buttons;
    DebugLog::SetSink(nullptr);
    ASSERT_EQ(logged.size(), 4);
    EXPECT_EQ(logged.at(0), QStringLiteral("入侵侦测系统: open file error"));
}

} // namespace
} // namespace lk
