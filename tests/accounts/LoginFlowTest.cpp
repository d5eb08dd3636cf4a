/*
 * Table-driven tests of LoginFlow::PasswordLogin against the fixture's accounts file: each case
 * gives the expected single box, exit code, success, single log record with its level and user,
 * and whether the current user then holds rights. LoginEffects carries the boxes, close flag,
 * pause and exit code of one attempt, and the tests read these directly. Further tests follow the
 * global failure counter through the lock, continue and exitlogin modes, the rewrite of the
 * accounts file on must-change and lock, and exact matching in HasRight.
 */
#include "AccountsFixture.h"
#include "accounts/core/OperatorRights.h"

#include <optional>

namespace lk::test {
namespace {

// The same box is expected whether the name or the password was wrong.
const char* const kCapsLock =
    "登录失败，用户名与口令必须是正确的大小写。请确定是否因为疏忽按下了Caps Lock";

struct LoginCase {
    const char* name;
    const char* user;
    const char* password;
    const char* box;         // the one box shown
    std::optional<int> exit; // the process ends with this code
    bool success;
    const char* record; // the one record written ("" none)
    // Compared with the record's level only when a record is expected.
    int level;
    const char* recordUser;
};

class PasswordLoginTest : public AccountsFixture,
                          public ::testing::WithParamInterface<LoginCase> {};

TEST_P(PasswordLoginTest, ShowsRecordsAndEndsAsTheRulesSay) {
    const LoginCase& c = GetParam();
    const LoginEffects e =
        flow_->PasswordLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
    // An empty string, checked by its first character, means no box may be shown.
    if (*c.box) {
        ASSERT_EQ(e.boxes.size(), 1u);
        EXPECT_EQ(e.boxes[0].text, QString::fromUtf8(c.box));
    } else {
        EXPECT_TRUE(e.boxes.empty());
    }
    EXPECT_EQ(e.exitCode, c.exit);
    EXPECT_EQ(e.success, c.success);
    if (*c.record) {
        ASSERT_EQ(records_.size(), 1u);
        EXPECT_EQ(records_[0].message, QString::fromUtf8(c.record));
        EXPECT_EQ(records_[0].level, c.level);
        EXPECT_EQ(records_[0].user, QString::fromUtf8(c.recordUser));
    } else {
        EXPECT_TRUE(records_.empty());
    }
    // Rights only for a successful login.
    EXPECT_EQ(accounts_->CurrentUser().isEmpty(), !c.success);
    EXPECT_EQ(accounts_->HasRight(QStringLiteral("启动控制台")), c.success);
}

// Each case's name becomes the test name, so names must be unique and use only letters, digits and
// underscores. The cases show that names match with letter case, that disabled, locked, expired
// and certificate-only accounts end with -1, that a bad boolean or integer value in the file only
// shows a conversion box, and that a stored hash takes precedence over the older password text.
INSTANTIATE_TEST_SUITE_P(
    Accounts, PasswordLoginTest,
    ::testing::Values(
        LoginCase{"Correct", "Admin", "pw-admin", "", std::nullopt, true, "登录成功", 1, "Admin"},
        LoginCase{"EmptyName", "", "x", "请重新输入", std::nullopt, false, "", 0, ""},
        LoginCase{"CaseVariantIsUnknown", "admin", "pw-admin", kCapsLock, std::nullopt, false,
                  "admin用户名不正确", 3, "conadmin"},
        LoginCase{"WrongPassword", "Admin", "PW-ADMIN", kCapsLock, std::nullopt, false,
                  "密码不正确", 3, "Admin"},
        LoginCase{"CertAccountWithPassword", "certonly", "pw",
                  "登录失败，该用户不能使用密码认证登录", -1, false, "", 0, ""},
        LoginCase{"Disabled", "disabled", "pw", "该帐号已经被禁用", -1, false, "帐号已经被禁用", 3,
                  "disabled"},
        LoginCase{"Locked", "locked", "pw", "该帐号已经被锁定", -1, false, "该帐号已经被锁定", 3,
                  "locked"},
        LoginCase{"UpdateAbsentIsExpired", "noupdate", "pw", "该帐号已经过期", -1, false,
                  "使用过期帐号登录", 3, "noupdate"},
        LoginCase{"OlderThanTheLifetime", "stale", "pw", "该帐号已经过期", -1, false,
                  "使用过期帐号登录", 3, "stale"},
        LoginCase{"ExemptFromExpiry", "exempt", "pw", "", std::nullopt, true, "登录成功", 1,
                  "exempt"},
        LoginCase{"YesIsNotABoolean", "yesbool", "pw", "Boolean类型转换错误:域locked，值yes",
                  std::nullopt, false, "", 0, ""},
        LoginCase{"BadInteger", "badint", "pw", "Int类型转换错误域update，值abc", std::nullopt,
                  false, "", 0, ""},
        LoginCase{"GroupWithoutTheRight", "reader", "pw", "该用户没有权限", -1, false,
                  "该用户没有权限", 3, "reader"},
        LoginCase{"HashPreferred", "hashed", "pw-hash", "", std::nullopt, true, "登录成功", 1,
                  "hashed"},
        LoginCase{"OldRc4TextIgnoredWhenHashed", "hashed", "old", kCapsLock, std::nullopt, false,
                  "密码不正确", 3, "hashed"}),
    [](const auto& info) { return std::string(info.param.name); });

// A successful login with mustchangepasswd set writes false back to the file and adds no other
// attribute.
TEST_F(AccountsFixture, MustChangeIsClearedInTheFile) {
    ASSERT_EQ(AttributeInFile(QStringLiteral("mustchange"), QStringLiteral("mustchangepasswd")),
              QStringLiteral("true"));
    EXPECT_TRUE(flow_->PasswordLogin(QStringLiteral("mustchange"), QStringLiteral("pw")).success);
    EXPECT_EQ(AttributeInFile(QStringLiteral("mustchange"), QStringLiteral("mustchangepasswd")),
              QStringLiteral("false"));
    // Nothing else of the account changed.
    EXPECT_EQ(AttributeInFile(QStringLiteral("mustchange"), QStringLiteral("locked")),
              QStringLiteral("<absent>"));
}

// The first two failures neither close nor end; the third adds a second warning box, closes, ends,
// logs the lock and writes locked=true to the file.
TEST_F(AccountsFixture, ThirdWrongPasswordLocksTheAccountAndSavesTheFile) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const LoginEffects e = flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("x"));
        EXPECT_FALSE(e.close) << attempt;
        EXPECT_FALSE(e.Ends()) << attempt;
    }
    const LoginEffects third = flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("x"));
    ASSERT_EQ(third.boxes.size(), 2u);
    EXPECT_EQ(third.boxes[1].text, QStringLiteral("重试次数超过限制，用户：Admin 已经被锁定"));
    EXPECT_EQ(third.boxes[1].icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(third.close);
    EXPECT_TRUE(third.Ends());
    EXPECT_EQ(records_.back().message, QStringLiteral("Admin帐号已经被锁定"));
    EXPECT_EQ(AttributeInFile(QStringLiteral("Admin"), QStringLiteral("locked")),
              QStringLiteral("true"));

    // The next run: the right password now meets the lock.
    LoginFlow::FailureCounter() = 0;
    // The counter was reset first because it is global; Reload reads the saved file, so the lock
    // now comes from disk and refuses even the right password with exit -1.
    Reload();
    const LoginEffects later =
        flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("pw-admin"));
    ASSERT_EQ(later.boxes.size(), 1u);
    EXPECT_EQ(later.boxes[0].text, QStringLiteral("该帐号已经被锁定"));
    EXPECT_EQ(later.exitCode, -1);
}

// An unknown name has no account to lock, so failures never end the process and the counter simply
// reaches 5.
TEST_F(AccountsFixture, LockModeForAnUnknownNameOnlyKeepsCounting) {
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const LoginEffects e = flow_->PasswordLogin(QStringLiteral("ghost"), QStringLiteral("x"));
        EXPECT_FALSE(e.Ends()) << attempt;
        EXPECT_EQ(e.boxes.size(), 1u) << attempt;
    }
    EXPECT_EQ(LoginFlow::FailureCounter(), 5u);
}

// With a limit of 3 and a pause of 5, the counter runs past the limit and pauses on the third and
// sixth failures.
TEST_F(AccountsFixture, ContinueModePausesThenAllowsThreeMore) {
    WriteAccounts(QStringLiteral("continue"), 3, 5);
    std::vector<int> pauses;
    for (int attempt = 1; attempt <= 6; ++attempt) {
        const LoginEffects e = flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("x"));
        EXPECT_FALSE(e.Ends());
        pauses.push_back(e.pauseSeconds);
    }
    EXPECT_EQ(pauses, (std::vector<int>{0, 0, 5, 0, 0, 5}));
    // A success after failures starts the count again.
    EXPECT_TRUE(flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("pw-admin")).success);
    EXPECT_EQ(LoginFlow::FailureCounter(), 0u);
}

// In exitlogin mode the third failure closes the dialog without success.
TEST_F(AccountsFixture, ExitLoginClosesAtTheLimitAndAnAbsentLimitMeansTheFirstFailure) {
    WriteAccounts(QStringLiteral("exitlogin"), 3, 5);
    EXPECT_FALSE(flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("x")).close);
    EXPECT_FALSE(flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("x")).close);
    const LoginEffects third = flow_->PasswordLogin(QStringLiteral("Admin"), QStringLiteral("x"));
    EXPECT_TRUE(third.close && !third.success);

    LoginFlow::FailureCounter() = 0;
    // With -1 for the limit, the first failure already closes, even for an unknown name.
    WriteAccounts(QStringLiteral("exitlogin"), -1, 5);
    EXPECT_TRUE(flow_->PasswordLogin(QStringLiteral("ghost"), QStringLiteral("x")).close);
}

// Rights match exactly: letter case, a leading or trailing space and the empty string all fail.
TEST_F(AccountsFixture, HasRightComparesExactly) {
    accounts_->SetCurrentUser(QStringLiteral("Admin"));
    const std::pair<const char*, bool> cases[] = {
        {"启动探测器", true},   {"Alpha", true}, {"alpha", false},      {" 启动探测器", false},
        {"启动探测器 ", false}, {"", false},     {"停止探测器", false},
    };
    for (const auto& [right, expected] : cases)
        EXPECT_EQ(accounts_->HasRight(QString::fromUtf8(right)), expected) << right;
}

// A user whose group has no rights, an unknown user and an empty user are all refused every right
// in kOperatorRights.
TEST_F(AccountsFixture, EmptyGroupAndUnknownUserHaveNoRights) {
    for (const char* user : {"reader", "nobody", ""}) {
        accounts_->SetCurrentUser(QString::fromUtf8(user));
        for (const char* right : kOperatorRights)
            EXPECT_FALSE(accounts_->HasRight(QString::fromUtf8(right))) << user << right;
    }
}

} // namespace
} // namespace lk::test
