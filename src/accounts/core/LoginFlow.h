#pragma once
#include "accounts/core/AuditAccounts.h"
#include "accounts/core/AuditKeys.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace lk {

// What the login dialog does after one step of the login.
struct LoginEffects {
    struct Box {
        QString text;
        MessageBox::Icon icon;
    };
    std::vector<Box> boxes; // shown in order, caption "信息"
    bool focusUser = false;
    bool success = false;              // the login succeeded: close the dialog and go on
    bool close = false;                // close the dialog (without success the process ends, -1)
    std::optional<int> exitCode;       // end the process at once
    int pauseSeconds = 0;              // freeze the dialog this long ("continue" fail mode)
    std::optional<QString> secretText; // new text of the password/certificate field

    bool Ends() const { return exitCode.has_value() || (close && !success); }
};

// The certificate the operator chose, with the private key that goes with it.
struct CertificateChoice {
    QByteArray certPem;
    QByteArray keyPem; // a key file, or the certificate's own file when it holds the key
    QByteArray passphrase;
    QByteArray caPem; // the operators' CA of the installation
};

// The steps of the login over the accounts: password login, choosing a certificate and the
// certificate login, with the process-wide failure counter and the fail modes. Pure logic:
// the dialog shows what the effects say.
class LoginFlow {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qsizetype kMaxRecordUserBytes = 127;

    LoginFlow(AuditAccounts& accounts, AuditKeys keys, AuditOptions options, QString requiredRight,
              Clock now = {});

    LoginEffects PasswordLogin(const QString& user, const QString& password);
    LoginEffects ChooseCertificate(const QString& user, const CertificateChoice& choice);
    LoginEffects CertificateLogin(const QString& user, const QString& secretText);

    // The failed-attempt counter of the process.
    static quint32& FailureCounter();

private:
    // The steps both kinds of login start with (an empty name, an unknown name); a null node
    // when `e` already says how the attempt ended.
    DomNode BeginLogin(const QString& typedUser, const QString& user, LoginEffects& e);
    void CountFailure(LoginEffects& e, const DomNode& account, const QString& user);
    void Deny(LoginEffects& e, const QString& text, const QString& record, const QString& user,
              MessageBox::Icon icon = MessageBox::Icon::Information);
    bool RightDenied(LoginEffects& e, const QString& user);
    bool Expired(const DomNode& account, qint32 update) const;

    AuditAccounts& accounts_;
    AuditKeys keys_;
    AuditOptions options_;
    QString requiredRight_;
    Clock now_;
    QString certifiedUser_; // the user whose certificate passed every check
};

} // namespace lk
