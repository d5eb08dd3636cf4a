/*
 * Drives the login dialog and the operator-accounts layer around it through widgets found by
 * object name, with a fixture that records exit codes instead of ending the process and a scripted
 * box whose recorded boxes are read through Seen(). The tests cover the certificate and password
 * modes of the secret field, the pause in continue mode, RequireLogin's rule of success or exit,
 * Load's first-run advice when no usable accounts exist, shell quoting in FirstRunText, the
 * password-file login and how operator rights gate main window commands. Each test builds its own
 * dialog or accounts object against AppPath() from AccountsFixture.
 */
#include "accounts/LoginDialog.h"
#include "AccountsFixture.h"
#include "accounts/OperatorAccounts.h"
#include "platform/OsUser.h"
#include "shell/MainWindow.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lk::test {
namespace {

// AddGlobalTestEnvironment takes ownership of the environment, and registering it at namespace
// scope sets it up before any test, so widgets can be created in every test below.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

class LoginDialogTest : public AccountsFixture {
protected:
    // Exit codes handed to the terminate callback, in call order; a test expects exactly {-1}
    // where the process would have ended.
    std::vector<int> exits_;
    // Tests read the boxes shown, with caption and text, through Seen() and empty the list with
    // Clear().
    ScopedScriptedBox box_;
    // The callback captures this, so the fixture must outlive any dialog or accounts object it is
    // given to.
    LoginDialog::Terminate Recorder() {
        return [this](int code) { exits_.push_back(code); };
    }
};

TEST_F(LoginDialogTest, CertificateModeSwitchesThePasswordField) {
    LoginDialog dialog(*flow_, AppPath(), Recorder());
    auto* secretText = dialog.findChild<QLineEdit*>(QStringLiteral("secretEdit"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("secretLabel"));
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("certificateBox"));
    auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("certificateButton"));
    // findChild returns null when no child has that object name; asserting here keeps the
    // dereferences below from crashing.
    ASSERT_TRUE(secretText && label && check && choose);
    secretText->setText(QStringLiteral("typed"));
    // Certificate mode is expected to clear the typed text, show it unmasked, disable the field
    // and reveal the certificate button.
    check->setChecked(true);
    EXPECT_EQ(label->text(), QStringLiteral("证书(&C)"));
    EXPECT_TRUE(secretText->text().isEmpty());
    EXPECT_EQ(secretText->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(secretText->isEnabled());
    EXPECT_FALSE(choose->isHidden());
    // Switching back restores the masked, editable field and hides the button again.
    check->setChecked(false);
    EXPECT_EQ(label->text(), QStringLiteral("密码(&P)"));
    EXPECT_EQ(secretText->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(secretText->isEnabled());
    EXPECT_TRUE(choose->isHidden());
    // Both length limits are checked after the round trip: 16 for the secret and 30 for the user
    // name.
    EXPECT_EQ(secretText->maxLength(), 16);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("userEdit"))->maxLength(), 30);
}

TEST_F(LoginDialogTest, ContinueModeFreezesTheDialogForThePause) {
    // Continue mode with the values 3 and 5; the flow tests show the third failure then asks for a
    // 5-second pause.
    WriteAccounts(QStringLiteral("continue"), 3, 5);
    LoginDialog dialog(*flow_, AppPath(), Recorder());
    std::vector<std::pair<int, bool>> pauses; // seconds, OK button enabled during the pause
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    // The hook replaces the real wait and records, at the moment of the pause, the seconds and
    // whether OK was enabled, so (5, false) shows the button disabled during the pause.
    dialog.SetPause([&](int seconds) { pauses.push_back({seconds, ok->isEnabled()}); });
    dialog.findChild<QLineEdit*>(QStringLiteral("userEdit"))->setText(QStringLiteral("Admin"));
    for (int i = 0; i < 3; ++i) {
        dialog.findChild<QLineEdit*>(QStringLiteral("secretEdit"))
            ->setText(QStringLiteral("wrong"));
        dialog.AcceptLogin();
    }
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], std::make_pair(5, false));
    EXPECT_TRUE(ok->isEnabled());
    // One box per wrong attempt, so three boxes for three attempts, and continue mode never asks
    // to end the process.
    EXPECT_EQ(box_->Seen().size(), 3u);
    EXPECT_EQ(box_->Seen()[0].caption, QStringLiteral("信息"));
    EXPECT_TRUE(exits_.empty());
}

TEST_F(LoginDialogTest, RequireLoginSucceedsOrEndsTheProcess) {
    // The recorder makes a failed RequireLogin show up as exit code -1 instead of ending the test
    // run.
    OperatorAccounts audit(AppPath(), Recorder());
    ASSERT_TRUE(audit.Load());
    EXPECT_TRUE(audit.UserName().isEmpty());
    // Builds the driver that RequireLogin calls with the dialog: it fills both fields, presses OK
    // and reports whether the dialog ended accepted.
    auto typeAndPress = [](const char* user, const char* password) {
        return [user, password](LoginDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("userEdit"))->setText(QString::fromUtf8(user));
            d.findChild<QLineEdit*>(QStringLiteral("secretEdit"))
                ->setText(QString::fromUtf8(password));
            d.AcceptLogin();
            return d.result() == QDialog::Accepted;
        };
    };
    // A wrong password leaves the dialog unaccepted, so RequireLogin returns false and requests
    // exit -1.
    EXPECT_FALSE(audit.RequireLogin(QStringLiteral("启动控制台"), typeAndPress("Admin", "bad")));
    EXPECT_EQ(exits_, std::vector<int>{-1}) << "closing without success must end the process";

    exits_.clear();
    EXPECT_TRUE(
        audit.RequireLogin(QStringLiteral("启动控制台"), typeAndPress("Admin", "pw-admin")));
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(audit.UserName(), QStringLiteral("Admin"));
    // The rights come from Admin's group in the fixture's accounts file: one right granted,
    // another refused.
    EXPECT_TRUE(audit.HasRight(QStringLiteral("启动探测器")));
    EXPECT_FALSE(audit.HasRight(QStringLiteral("停止探测器")));
}

TEST_F(LoginDialogTest, LoadWithoutUsableAccountsExplainsOrWarnsAndEnds) {
    // The advice is compared with this unquoted command line, so these checks rely on AppPath()
    // needing no shell quoting.
    const QString tool = AppPath() + QStringLiteral("/bin/acctmgr --app-path ") + AppPath();
    struct Case {
        const char* name;
        std::optional<QByteArray> file; // nothing: no accounts file at all
        bool removeEtc;
        QString expected; // empty: the first-run advice
        // Whether the advice must include the init step; the cases set it only where no accounts
        // file exists.
        bool needsInit;
    };
    const std::vector<Case> cases = {
        {"no accounts file", std::nullopt, false, {}, true},
        {"no etc folder", std::nullopt, true, {}, true},
        {"file without accounts",
         "<audit><accounts/><groups><group name=\"管理员\"/></groups></audit>",
         false,
         {},
         false},
        {"accounts without a login name",
         "<audit><accounts><account group=\"x\"/></accounts></audit>",
         false,
         {},
         false},
        {"broken file", "<audit><accounts>", false, QStringLiteral("加载审计信息出错"), false},
    };
    // Every case starts with the accounts file removed; a case that removed the etc folder
    // recreates it at the end so the next case finds it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(AuditFile());
        if (c.removeEtc) {
            // QDir::rmdir removes only an empty directory, so this also requires nothing else to
            // be left in etc.
            ASSERT_TRUE(QDir(AppPath()).rmdir(QStringLiteral("etc")));
        }
        if (c.file) {
            QFile f(AuditFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        box_->Clear();
        exits_.clear();
        OperatorAccounts audit(AppPath(), Recorder());
        // Every case fails Load, shows exactly one box and requests exit -1.
        EXPECT_FALSE(audit.Load());
        EXPECT_EQ(exits_, std::vector<int>{-1});
        ASSERT_EQ(box_->Seen().size(), 1u);
        const QString text = box_->Seen()[0].text;
        EXPECT_EQ(box_->Seen()[0].caption, QStringLiteral("信息"));
        // Broken XML gets a fixed error text; the other cases get the first-run advice for the
        // current OS user, with init only when the file is missing and always the command that
        // adds a user to the admin group.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(text, c.expected);
        } else {
            EXPECT_EQ(text, OperatorAccounts::FirstRunText(AppPath(), OsUserName(), c.needsInit));
            EXPECT_EQ(text.contains(tool + QStringLiteral(" init\n")), c.needsInit);
            EXPECT_TRUE(text.contains(tool + QStringLiteral(" add 用户名 --group 管理员\n")))
                << text.toStdString();
        }
        if (c.removeEtc) {
            ASSERT_TRUE(QDir(AppPath()).mkdir(QStringLiteral("etc")));
        }
    }
}

TEST_F(LoginDialogTest, FirstRunTextQuotesPathsAndNamesTheAccount) {
    // The path holds a single quote, which the expected text writes as '\'' inside single quotes
    // (close, escaped quote, reopen), the POSIX shell idiom.
    const QString text = OperatorAccounts::FirstRunText(QStringLiteral("/srv/it's here"),
                                                        QStringLiteral("alice"), false);
    EXPECT_TRUE(text.contains(QStringLiteral("'/srv/it'\\''s here/bin/acctmgr' --app-path "
                                             "'/srv/it'\\''s here' add ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("以帐户 alice ")));
    // needsInit is false here, so the init step is left out.
    EXPECT_FALSE(text.contains(QStringLiteral(" init")));
}

TEST_F(LoginDialogTest, PasswordFileLoginRunsTheSameStepsWithoutTheDialog) {
    OperatorAccounts audit(AppPath(), Recorder());
    ASSERT_TRUE(audit.Load());
    std::vector<LoginRecord> records;
    audit.SetLogHook([&](const LoginRecord& r) { records.push_back(r); });
    const QString file = dir_.filePath(QStringLiteral("pw"));
    // Rewrites the file from scratch and sets its permissions after closing, because the login
    // checks them.
    auto write = [&](const QByteArray& text, QFileDevice::Permissions perms) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        QFile::setPermissions(file, perms);
    };
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // A file readable by others is refused with an error that names others, and no attempt is
    // recorded for it.
    write("pw-admin\n", ownerOnly | QFileDevice::ReadOther);
    std::optional<QString> error =
        audit.LoginWithPasswordFile(QStringLiteral("启动控制台"), QStringLiteral("Admin"), file);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("others"))) << error->toStdString();
    EXPECT_TRUE(records.empty()) << "a refused file counted as an attempt";

    // An owner-only file with the wrong password counts as a normal failure, and the error must
    // not echo the file's content.
    write("wrong\n", ownerOnly);
    error =
        audit.LoginWithPasswordFile(QStringLiteral("启动控制台"), QStringLiteral("Admin"), file);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("登录失败")));
    EXPECT_EQ(records.back().message, QStringLiteral("密码不正确"));
    // The counter is reached through LoginFlow, not through an instance, so it carries over
    // between logins; other tests set it back to 0.
    EXPECT_EQ(LoginFlow::FailureCounter(), 1u);
    EXPECT_FALSE(error->contains(QStringLiteral("wrong"))) << "the password leaked";

    // The CRLF line ending is stripped before comparing; an empty optional means the login
    // succeeded.
    write("pw-admin\r\n", ownerOnly);
    EXPECT_FALSE(
        audit.LoginWithPasswordFile(QStringLiteral("启动控制台"), QStringLiteral("Admin"), file));
    EXPECT_EQ(audit.UserName(), QStringLiteral("Admin"));
    EXPECT_EQ(records.back().message, QStringLiteral("登录成功"));
}

TEST_F(LoginDialogTest, OperatorRightsGateTheMainWindowCommands) {
    auto audit = std::make_shared<OperatorAccounts>(AppPath(), Recorder());
    ASSERT_TRUE(audit->Load());
    // Logs in with an empty right name through a file written by an immediately invoked lambda,
    // without a trailing newline and readable by the owner only.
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
    // The shared pointer lets the window see the login state set up above.
    seams.rights = audit;
    // Records the companion name instead of starting anything, and reports success.
    seams.startCompanion = [&](const QString&, const QString& name) {
        started << name;
        return true;
    };
    // Zero so closing the window does not wait.
    seams.exitPauseMs = 0;
    MainWindow form(AppPath(), std::move(seams));
    // Drops any boxes shown while the window was constructed.
    box_->Clear();

    form.findChild<QAction*>(QStringLiteral("ActLogAlyzer"))->trigger(); // granted
    EXPECT_EQ(started, QStringList{QStringLiteral("Tallyglass.exe")});
    EXPECT_TRUE(box_->Seen().empty());

    form.findChild<QAction*>(QStringLiteral("ActOnline"))->trigger(); // not in the group
    EXPECT_EQ(started.size(), 1);
    ASSERT_EQ(box_->Seen().size(), 1u);
    EXPECT_EQ(box_->Seen()[0].text, QStringLiteral("没有启动在线升级的权限"));
    EXPECT_EQ(box_->Seen()[0].caption, QStringLiteral("信息"));

    // Closing needs its own right, which Admin's group lacks; CloseWithoutQuestions then closes
    // the window without that check.
    EXPECT_FALSE(form.CloseQuery());
    EXPECT_EQ(box_->Seen().back().text, QStringLiteral("没有关闭控制台的权限"));
    form.CloseWithoutQuestions();
}

} // namespace
} // namespace lk::test
