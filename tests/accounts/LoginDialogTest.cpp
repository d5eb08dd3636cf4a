#include "AccountsFixture.h"
#include "accounts/TFrmAuditLogin.h"
#include "accounts/TxAuditAPI.h"
#include "shell/TMainForm.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lk::test {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

class LoginDialogTest : public AccountsFixture {
protected:
    std::vector<int> exits_;
    ScopedScriptedBox box_;
    TFrmAuditLogin::Terminate Recorder() {
        return [this](int code) { exits_.push_back(code); };
    }
};

TEST_F(LoginDialogTest, CertificateModeSwitchesThePasswordField) {
    TFrmAuditLogin dialog(*flow_, AppPath(), Recorder());
    auto* edit2 = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("Label2"));
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("Button3"));
    ASSERT_TRUE(edit2 && label && check && choose);
    edit2->setText(QStringLiteral("typed"));
    check->setChecked(true);
    EXPECT_EQ(label->text(), QStringLiteral("证书(&C)"));
    EXPECT_TRUE(edit2->text().isEmpty());
    EXPECT_EQ(edit2->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(edit2->isEnabled());
    EXPECT_FALSE(choose->isHidden());
    check->setChecked(false);
    EXPECT_EQ(label->text(), QStringLiteral("密码(&P)"));
    EXPECT_EQ(edit2->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit2->isEnabled());
    EXPECT_TRUE(choose->isHidden());
    EXPECT_EQ(edit2->maxLength(), 16);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->maxLength(), 30);
}

TEST_F(LoginDialogTest, ContinueModeFreezesTheDialogForThePause) {
    WriteAccounts(QStringLiteral("continue"), 3, 5);
    TFrmAuditLogin dialog(*flow_, AppPath(), Recorder());
    std::vector<std::pair<int, bool>> pauses; // seconds, OK button enabled during the pause
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));
    dialog.SetPause([&](int seconds) { pauses.push_back({seconds, ok->isEnabled()}); });
    dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Admin"));
    for (int i = 0; i < 3; ++i) {
        dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("wrong"));
        dialog.Button1Click();
    }
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], std::make_pair(5, false));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(box_->Seen().size(), 3u);
    EXPECT_EQ(box_->Seen()[0].caption, QStringLiteral("信息"));
    EXPECT_TRUE(exits_.empty());
}

TEST_F(LoginDialogTest, RequireLoginSucceedsOrEndsTheProcess) {
    TxAuditAPI audit(AppPath(), Recorder());
    ASSERT_TRUE(audit.Load());
    EXPECT_TRUE(audit.UserName().isEmpty());
    auto typeAndPress = [](const char* user, const char* password) {
        return [user, password](TFrmAuditLogin& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(user));
            d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::fromUtf8(password));
            d.Button1Click();
            return d.result() == QDialog::Accepted;
        };
    };
    EXPECT_FALSE(audit.RequireLogin(QStringLiteral("启动控制台"), typeAndPress("Admin", "bad")));
    EXPECT_EQ(exits_, std::vector<int>{-1}) << "closing without success must end the process";

    exits_.clear();
    EXPECT_TRUE(
        audit.RequireLogin(QStringLiteral("启动控制台"), typeAndPress("Admin", "pw-admin")));
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(audit.UserName(), QStringLiteral("Admin"));
    EXPECT_TRUE(audit.HasRight(QStringLiteral("启动探测器")));
    EXPECT_FALSE(audit.HasRight(QStringLiteral("停止探测器")));
}

TEST_F(LoginDialogTest, LoadFailureWarnsAndEnds) {
    QFile::remove(AuditFile());
    TxAuditAPI audit(AppPath(), Recorder());
    EXPECT_FALSE(audit.Load());
    ASSERT_EQ(box_->Seen().size(), 1u);
    EXPECT_EQ(box_->Seen()[0].text, QStringLiteral("加载审计信息出错"));
    EXPECT_EQ(box_->Seen()[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(exits_, std::vector<int>{-1});
}

TEST_F(LoginDialogTest, PasswordFileLoginRunsTheSameStepsWithoutTheDialog) {
    TxAuditAPI audit(AppPath(), Recorder());
    ASSERT_TRUE(audit.Load());
    std::vector<LoginRecord> records;
    audit.SetLogHook([&](const LoginRecord& r) { records.push_back(r); });
    const QString file = dir_.filePath(QStringLiteral("pw"));
    auto write = [&](const QByteArray& text, QFileDevice::Permissions perms) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        QFile::setPermissions(file, perms);
    };
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    write("pw-admin\n", ownerOnly | QFileDevice::ReadOther);
    std::optional<QString> error =
        audit.LoginWithPasswordFile(QStringLiteral("启动控制台"), QStringLiteral("Admin"), file);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("others"))) << error->toStdString();
    EXPECT_TRUE(records.empty()) << "a refused file counted as an attempt";

    write("wrong\n", ownerOnly);
    error =
        audit.LoginWithPasswordFile(QStringLiteral("启动控制台"), QStringLiteral("Admin"), file);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("登录失败")));
    EXPECT_EQ(records.back().message, QStringLiteral("密码不正确"));
    EXPECT_EQ(LoginFlow::FailureCounter(), 1u);
    EXPECT_FALSE(error->contains(QStringLiteral("wrong"))) << "the password leaked";

    write("pw-admin\r\n", ownerOnly);
    EXPECT_FALSE(
        audit.LoginWithPasswordFile(QStringLiteral("启动控制台"), QStringLiteral("Admin"), file));
    EXPECT_EQ(audit.UserName(), QStringLiteral("Admin"));
    EXPECT_EQ(records.back().message, QStringLiteral("登录成功"));
}

TEST_F(LoginDialogTest, OperatorRightsGateTheMainWindowCommands) {
    auto audit = std::make_shared<TxAuditAPI>(AppPath(), Recorder());
    ASSERT_TRUE(audit->Load());
    ASSERT_FALSE(audit->LoginWithPasswordFile({}, QStringLiteral("Admin"), [&] {
        const QString file = dir_.filePath(QStringLiteral("pw"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pw-admin");
        f.close();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file;
    }()));
    QStringList started;
    ShellSeams seams;
    seams.rights = audit;
    seams.startCompanion = [&](const QString&, const QString& name) {
        started << name;
        return true;
    };
    seams.exitPauseMs = 0;
    TMainForm form(AppPath(), std::move(seams));
    box_->Clear();

    form.findChild<QAction*>(QStringLiteral("ActLogAlyzer"))->trigger(); // granted
    EXPECT_EQ(started, QStringList{QStringLiteral("Tallyglass.exe")});
    EXPECT_TRUE(box_->Seen().empty());

    form.findChild<QAction*>(QStringLiteral("ActOnline"))->trigger(); // not in the group
    EXPECT_EQ(started.size(), 1);
    ASSERT_EQ(box_->Seen().size(), 1u);
    EXPECT_EQ(box_->Seen()[0].text, QStringLiteral("没有启动在线升级的权限"));
    EXPECT_EQ(box_->Seen()[0].caption, QStringLiteral("信息"));

    EXPECT_FALSE(form.CloseQuery());
    EXPECT_EQ(box_->Seen().back().text, QStringLiteral("没有关闭控制台的权限"));
    form.CloseWithoutQuestions();
}

} // namespace
} // namespace lk::test
