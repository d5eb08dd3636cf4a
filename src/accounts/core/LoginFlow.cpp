/*
 * Decides the outcome of a login attempt without touching the screen: each step returns
 * LoginEffects listing message boxes, focus, pause, close and exit code for the dialog to carry
 * out. The password path is PasswordLogin. The certificate path is ChooseCertificate followed by
 * CertificateLogin with the same user name, linked through certifiedUser_. Failures write level-3
 * records and feed a failure counter shared by every LoginFlow in the process, which applies the
 * fail mode at the retry limit.
 */
#include "accounts/core/LoginFlow.h"

#include "accounts/core/AuditValues.h"
#include "accounts/core/CertificateInfo.h"
#include "accounts/core/OperatorCertificate.h"
#include "accounts/core/StoredPassword.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"

namespace lk {

namespace {

using Icon = MessageBox::Icon;

const QString kCapsLock =
    QStringLiteral("登录失败，用户名与口令必须是正确的大小写。请确定是否因为疏忽按下了Caps Lock");
// Records about an unknown user name are filed under this fixed name, with the typed name carried
// in the message.
const QString kUnknownUserRecordUser = QStringLiteral("conadmin");

void Show(LoginEffects& e, const QString& text, Icon icon = Icon::Information) {
    e.boxes.push_back({text, icon});
}

} // namespace

LoginFlow::LoginFlow(AuditAccounts& accounts, AuditKeys keys, AuditOptions options,
                     QString requiredRight, Clock now)
    : accounts_(accounts), keys_(std::move(keys)), options_(std::move(options)),
      requiredRight_(std::move(requiredRight)), now_(std::move(now)) {
    if (!now_)
        now_ = [] { return QDateTime::currentDateTime(); };
}

quint32& LoginFlow::FailureCounter() {
    // The counter is a function-local static, so it survives across dialogs and LoginFlow objects.
    // Only a successful password login or the "continue" mode resets it.
    static quint32 counter = 0;
    return counter;
}

void LoginFlow::Deny(LoginEffects& e, const QString& text, const QString& record,
                     const QString& user, Icon icon) {
    Show(e, text, icon);
    accounts_.WriteLoginRecord(record, 3, user);
    // Clearing the current user also empties its rights, so a denied operator holds none.
    accounts_.SetCurrentUser({});
    e.exitCode = -1;
}

bool LoginFlow::RightDenied(LoginEffects& e, const QString& user) {
    // Setting the user is what loads the rights HasRight checks, and when the check passes the
    // user stays set. An empty required right lets every account through.
    accounts_.SetCurrentUser(user);
    if (requiredRight_.isEmpty() || accounts_.HasRight(requiredRight_))
        return false;
    Deny(e, QStringLiteral("该用户没有权限"), QStringLiteral("该用户没有权限"), user);
    return true;
}

bool LoginFlow::Expired(const DomNode& account, qint32 update) const {
    // An account marked passwdexpire never expires. Otherwise, with passwdexpiretime 30 the
    // lifetime is 2592000 seconds, and the password has expired once the current local seconds
    // minus that exceed update.
    if (ReadBoolAttribute(account, QStringLiteral("passwdexpire")))
        return false;
    const qint64 lifetime = qint64(options_.passwdexpiretime) * 86400;
    return LocalWallClockSeconds(now_()) - lifetime > qint64(update);
}

void LoginFlow::CountFailure(LoginEffects& e, const DomNode& account, const QString& user) {
    quint32& counter = FailureCounter();
    ++counter;
    // With loginretrytimes 3, the first two failures only count and the third applies the mode.
    // With 0 or 1, every failure applies it.
    if (counter < quint32(options_.loginretrytimes))
        return;
    const QString& mode = options_.failmode;
    // For an unknown user there is no account to lock, so "lock" then does nothing beyond
    // counting. An unrecognised mode also does nothing.
    if (mode == u"lock" && !account.IsNull()) {
        Show(e, QStringLiteral("重试次数超过限制，用户：") + user + QStringLiteral(" 已经被锁定"),
             Icon::Warning);
        DomNode node = account;
        node.SetAttribute(QStringLiteral("locked"), QStringLiteral("true"));
        accounts_.WriteLoginRecord(user + QStringLiteral("帐号已经被锁定"), 3, user);
        try {
            accounts_.Save();
        } catch (const XmlError& error) {
            Show(e, error.Message(), Icon::Warning);
        }
        e.close = true;
    } else if (mode == u"exitlogin") {
        e.close = true;
    } else if (mode == u"continue") {
        // The pause lasts loginsplitetime seconds, and the count restarts so the next failures
        // climb to the limit again.
        e.pauseSeconds = options_.loginsplitetime;
        counter = 0;
    }
}

DomNode LoginFlow::BeginLogin(const QString& typedUser, const QString& user, LoginEffects& e) {
    // An empty name is only re-prompted: no record is written and no failure is counted.
    if (typedUser.isEmpty()) {
        Show(e, QStringLiteral("请重新输入"));
        e.focusUser = true;
        return {};
    }
    const DomNode account = accounts_.FindAccount(typedUser);
    if (account.IsNull()) {
        Show(e, kCapsLock);
        accounts_.WriteLoginRecord(user + QStringLiteral("用户名不正确"), 3,
                                   kUnknownUserRecordUser);
        e.focusUser = true;
        CountFailure(e, account, user);
    }
    return account;
}

LoginEffects LoginFlow::PasswordLogin(const QString& typedUser, const QString& password) {
    LoginEffects e;
    // The typed name is cut to kMaxRecordUserBytes GBK bytes for the records only; lookups use the
    // full typed name.
    const QString user = FromGbk(ToGbkBounded(typedUser, kMaxRecordUserBytes));
    try {
        const DomNode account = BeginLogin(typedUser, user, e);
        if (account.IsNull())
            return e;
        const QString passwd = ReadTextAttribute(account, QStringLiteral("passwd"));
        const QString passwdhash = ReadTextAttribute(account, QStringLiteral("passwdhash"));
        // update is read before any check, so a malformed value stops the login with its error
        // text even for a certificate-only account.
        const qint32 update = ReadIntAttribute(account, QStringLiteral("update"));
        const QString authmode = ReadTextAttribute(account, QStringLiteral("authmode"));
        // A certificate-only account ends the process without a record or a counted failure.
        if (authmode == u"cert") {
            Show(e, QStringLiteral("登录失败，该用户不能使用密码认证登录"));
            e.exitCode = -1;
            return e;
        }
        // The password is checked before the right and the account flags. A wrong password on a
        // disabled or locked account therefore still gets the kCapsLock message and counts a
        // failure.
        if (!StoredPassword::Matches(passwdhash, passwd, password, keys_.passwordKey)) {
            Show(e, kCapsLock);
            e.focusUser = true;
            accounts_.WriteLoginRecord(QStringLiteral("密码不正确"), 3, user);
            CountFailure(e, account, user);
            return e;
        }
        if (RightDenied(e, typedUser))
            return e;
        if (ReadBoolAttribute(account, QStringLiteral("forbitted"))) {
            Deny(e, QStringLiteral("该帐号已经被禁用"), QStringLiteral("帐号已经被禁用"), user);
            return e;
        }
        if (ReadBoolAttribute(account, QStringLiteral("locked"))) {
            Deny(e, QStringLiteral("该帐号已经被锁定"), QStringLiteral("该帐号已经被锁定"), user);
            return e;
        }
        if (Expired(account, update)) {
            Deny(e, QStringLiteral("该帐号已经过期"), QStringLiteral("使用过期帐号登录"), user);
            return e;
        }
        // The flag is cleared and saved at once. A failed save raises XmlError, caught below, and
        // the login then fails with the current user cleared.
        if (ReadBoolAttribute(account, QStringLiteral("mustchangepasswd"))) {
            DomNode node = account;
            node.SetAttribute(QStringLiteral("mustchangepasswd"), QStringLiteral("false"));
            accounts_.Save();
        }
    } catch (const AuditValueError& error) {
        accounts_.SetCurrentUser({});
        Show(e, error.Text());
        return e;
    } catch (const XmlError& error) {
        accounts_.SetCurrentUser({});
        Show(e, error.Message(), Icon::Warning);
        return e;
    }
    e.success = true;
    e.close = true;
    accounts_.SetCurrentUser(typedUser);
    accounts_.WriteLoginRecord(QStringLiteral("登录成功"), 1, user);
    FailureCounter() = 0;
    return e;
}

LoginEffects LoginFlow::ChooseCertificate(const QString& typedUser,
                                          const CertificateChoice& choice) {
    LoginEffects e;
    // Any earlier choice is discarded first, so a failed check leaves no certified user behind.
    certifiedUser_.clear();
    const QString user = FromGbk(ToGbkBounded(typedUser, kMaxRecordUserBytes));
    const DomNode account = accounts_.FindAccount(typedUser);
    // Unknown names are recorded but, unlike in BeginLogin, not counted as failures.
    if (typedUser.isEmpty() || account.IsNull()) {
        Show(e, QStringLiteral("证书中包含的信息与输入的用户名不符"));
        accounts_.WriteLoginRecord(user + QStringLiteral("用户名不正确"), 3,
                                   kUnknownUserRecordUser);
        e.focusUser = true;
        return e;
    }
    // Only "passwd" bars certificates; any other authmode, empty included, allows them.
    if (ReadTextAttribute(account, QStringLiteral("authmode")) == u"passwd") {
        Show(e, QStringLiteral("登录失败，该用户不能使用证书认证登录"));
        e.exitCode = -1;
        return e;
    }
    const auto refuse = [&](const QString& text, const QString& record) {
        Show(e, text, Icon::Warning);
        accounts_.WriteLoginRecord(record, 3, user);
        return e;
    };
    CertificateInfo cert;
    // A PEM that does not parse leaves an empty subject, so it is refused by the O/OU check below.
    cert.LoadPem(choice.certPem);
    const QString o = cert.Organization();
    const QString ou = cert.OrganizationalUnit();
    if (o.isEmpty() && ou.isEmpty())
        return refuse(QStringLiteral("证书不合法"), QStringLiteral("证书不合法"));
    const QString& prefix = keys_.certPrefix;
    // The OU must start with the installation's certificate prefix, compared without letter case,
    // and O must then equal the typed name exactly.
    if (ou.size() < prefix.size() || !SameText(QStringView(ou).left(prefix.size()), prefix))
        return refuse(QStringLiteral("证书不是合法的身份证书"), QStringLiteral("证书不合法"));
    if (o != typedUser)
        return refuse(QStringLiteral("证书中包含的信息与用户名不符合"),
                      QStringLiteral("证书与用户名不符合"));
    const QDateTime now = now_().toUTC();
    if (now > cert.NotAfter())
        return refuse(QStringLiteral("证书已经过期，请联系获得新的证书"),
                      QStringLiteral("证书已经过期"));
    if (!OperatorCertificate::ChainsTo(cert, choice.caPem, now))
        return refuse(QStringLiteral("证书不是由操作员证书中心签发的"),
                      QStringLiteral("证书不合法"));
    const OperatorCertificate::Key key =
        OperatorCertificate::ReadPrivateKey(choice.keyPem, choice.passphrase);
    // A protected key with a missing or wrong pass phrase gets its own message; any other failure
    // to read the key asks for the matching key.
    if (key.result == OperatorCertificate::KeyResult::NeedsPassphrase)
        return refuse(QStringLiteral("私钥的密码不正确"), QStringLiteral("证书私钥不可用"));
    if (key.result != OperatorCertificate::KeyResult::Ok)
        return refuse(QStringLiteral("请选择与证书对应的私钥"), QStringLiteral("证书私钥不可用"));
    if (!OperatorCertificate::ProvesPossession(cert, key.key))
        return refuse(QStringLiteral("私钥与证书不匹配"), QStringLiteral("证书私钥不匹配"));
    // No login happens yet: success and close stay false. CertificateLogin must follow with the
    // same name and a non-empty secret text.
    certifiedUser_ = typedUser;
    e.secretText = QStringLiteral("本证书授权给：") + o;
    return e;
}

LoginEffects LoginFlow::CertificateLogin(const QString& typedUser, const QString& secretText) {
    LoginEffects e;
    const QString user = FromGbk(ToGbkBounded(typedUser, kMaxRecordUserBytes));
    try {
        const DomNode account = BeginLogin(typedUser, user, e);
        if (account.IsNull())
            return e;
        ReadIntAttribute(account, QStringLiteral("update"));
    } catch (const AuditValueError& error) {
        Show(e, error.Text());
        return e;
    }
    // The certificate must have passed its checks for this very user name.
    if (secretText.isEmpty() || certifiedUser_ != typedUser) {
        Show(e, QStringLiteral("请选择身份证书"));
        return e;
    }
    // Sets the current user and its rights, which stay set on success.
    if (RightDenied(e, typedUser))
        return e;
    e.success = true;
    e.close = true;
    accounts_.WriteLoginRecord(QStringLiteral("用户证书验证通过"), 1, user);
    return e;
}

} // namespace lk
