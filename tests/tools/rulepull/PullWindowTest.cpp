// The window of a run started from the console's menu.
#include "rulepull/PullWindow.h"
#include "FeedScene.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace lk::test;

namespace {

QString Shown(const QWidget& window, const char* name) {
    const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

TEST(PullWindow, ShowsWhatTheRunCameTo) {
    struct Case {
        const char* what;
        std::function<void(FeedScene&)> arrange;
        const char* status;
        QString result;
    };
    const Case cases[] = {
        {"new version installed", [](FeedScene& s) { s.Offer(NewLibrary(), "3.2.0418"); },
         "在线升级完成", QStringLiteral("已安装新版本规则库 3.2.0418（原版本 3.2.0417）。")},
        {"already current", [](FeedScene& s) { s.Offer(NewLibrary("3.2.0417"), "3.2.0417"); },
         "在线升级完成", QStringLiteral("规则库 3.2.0417 已是最新版本。")},
        {"failed with the reason",
         [](FeedScene& s) { s.Offer(NewLibrary(), "3.2.0418", TestKeys::Get().other.privatePem); },
         "在线升级失败",
         QStringLiteral("升级失败，规则库未作改动。\n原因：the signature of rules.json does not "
                        "verify with etc/rulefeed.pub")},
        {"bad configuration", [](FeedScene& s) { s.SetConf("url=http://127.0.0.1:1/\n"); },
         "在线升级失败",
         QStringLiteral("升级设置有误，规则库未作改动。\n原因：etc/rulepull.conf: url must be "
                        "https:// (a plain http:// mirror needs insecure_http=1)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeedScene scene;
        c.arrange(scene);
        rulepull::LibraryUpdate update(scene.Install());
        rulepull::PullWindow window(update);
        window.show();
        bool finished = false;
        QObject::connect(&update, &rulepull::LibraryUpdate::finished, [&] { finished = true; });
        update.Start();
        ASSERT_TRUE(WaitFor([&] { return finished; }, 60000));
        EXPECT_EQ(Shown(window, "status"), QString::fromUtf8(c.status));
        EXPECT_EQ(Shown(window, "result"), c.result);
        auto* close = window.findChild<QPushButton*>("close");
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(PullWindow, ClosingItDuringARunCancelsTheRun) {
    FeedScene scene;
    scene.SetConf("url=" + scene.SilentServerUrl() + "\ncafile=" + TestPki::Get().caCert.toUtf8() +
                  "\n");
    rulepull::LibraryUpdate update(scene.Install());
    rulepull::PullWindow window(update);
    window.show();
    update.Start();
    ASSERT_TRUE(update.Running());
    QCoreApplication::processEvents();
    window.close();
    EXPECT_FALSE(update.Running());
    EXPECT_EQ(update.Result().kind, rulepull::PullResult::Kind::Failed);
    EXPECT_EQ(update.Result().reason, "cancelled by the operator");
    EXPECT_EQ(ReadFile(scene.Installed()), scene.Old());
    EXPECT_EQ(scene.TemplateFolder(), QStringList({"default.template"}));
}

} // namespace
