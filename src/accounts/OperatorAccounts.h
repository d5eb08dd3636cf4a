#pragma once
#include "accounts/core/AuditAccounts.h"
#include "accounts/core/AuditKeys.h"
#include "accounts/core/LoginFlow.h"
#include "shell/RightsService.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace lk {

class LoginDialog;

// The console's operator accounts: loads \etc\audit.xml, logs an operator in (dialog, or a
// password file without it) and answers the rights of the logged-in operator.
class OperatorAccounts : public RightsService {
public:
    // Ends the process with the code (the program: exit; tests record it).
    using Terminate = std::function<void(int code)>;
    // Shows the login dialog modally; true when the login succeeded.
    using ShowDialog = std::function<bool(LoginDialog& dialog)>;

    explicit OperatorAccounts(QString appPath, Terminate terminate = {});

    // Reads the keys and the accounts file. Failure: "加载审计信息出错" (caption "信息"), then
    // the process ends with -1. An installation without any account yet (no accounts file, or
    // one that holds no account) instead tells how to create the first operator, then ends.
    bool Load();
    // Logs an operator in when nobody is: the dialog with the required right. Without success
    // the process ends with -1. True when an operator is logged in afterwards.
    bool RequireLogin(const QString& right, ShowDialog show = {});
    // The password steps without the dialog, the password read from the first line of a file
    // that only its owner may read. Nothing on success; otherwise the texts the dialog would
    // have shown (the caller ends the process with 255).
    std::optional<QString> LoginWithPasswordFile(const QString& right, const QString& user,
                                                 const QString& passwordFile);

    void SetCurrentUser(const QString& name) { accounts_.SetCurrentUser(name); }
    bool HasRight(const QString& right) override { return accounts_.HasRight(right); }
    QString UserName() const override { return accounts_.CurrentUser(); }
    void Save() { accounts_.Save(); }
    void WriteLoginRecord(const QString& message, int level, const QString& user) {
        accounts_.WriteLoginRecord(message, level, user);
    }
    void SetLogHook(AuditAccounts::LogHook hook) { accounts_.SetLogHook(std::move(hook)); }

    AuditAccounts& Accounts() { return accounts_; }
    const AuditKeys& Keys() const { return keys_; }
    const QString& AppPath() const { return appPath_; }

    // What a new installation's operator is told: the account-tool commands that create the
    // accounts file (when `needsInit`) and the first administrator, run as `osUser`.
    static QString FirstRunText(const QString& appPath, const QString& osUser, bool needsInit);

    // Reads a password file: its first line, without the line end. Nothing when the file
    // cannot be read or others may read it.
    static std::optional<QString> ReadPasswordFile(const QString& path, QString& error);

private:
    std::optional<AuditOptions> ReadOptions(QString& error);

    QString appPath_;
    Terminate terminate_;
    AuditKeys keys_;
    AuditAccounts accounts_;
};

} // namespace lk
