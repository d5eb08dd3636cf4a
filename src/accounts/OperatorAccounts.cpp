/*
 * Loads an installation's operator accounts and audit keys and makes sure an operator is logged in
 * before a right is used, either through the login dialog or, without one, from a password file.
 * Load must succeed first, because RequireLogin and LoginWithPasswordFile both build a LoginFlow
 * from the accounts_ and keys_ it fills. On the interactive paths each failure shows a message box
 * and calls terminate_ with -1, and terminate_ defaults to std::exit. The password-file path
 * returns its error text instead.
 */
#include "accounts/OperatorAccounts.h"

#include "accounts/LoginDialog.h"
#include "accounts/core/AuditValues.h"
#include "accounts/core/OperatorRights.h"
#include "messaging/MessageCatalog.h"
#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"
#include "platform/OsUser.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>

namespace lk {

namespace {

const QString kInfoCaption = QString::fromUtf8(MessageCatalog::kInfoCaption);

// True when the installation plainly has no accounts file yet: its etc folder is absent, or
// can be read and lacks the file. A folder this account may not read says nothing.
bool AccountsFileMissing(const QString& appPath) {
    // An empty path or a path that is not a folder gives false, because nothing can be said about
    // the accounts file there.
    if (appPath.isEmpty() || !QFileInfo(appPath).isDir())
        return false;
    const QFileInfo etc(AppFile(appPath, InstallPaths::kEtc));
    if (!etc.exists())
        return true;
    // A missing file counts only if the etc folder can be listed (readable and executable);
    // otherwise the answer is false.
    return etc.isDir() && etc.isReadable() && etc.isExecutable() &&
           !QFileInfo::exists(AppFile(appPath, InstallPaths::kAccounts));
}

// A path as a shell command line needs it: quoted unless it is plain.
QString ShellWord(const QString& text) {
    // Only letters, digits and / . _ + - pass unquoted. Anything else is wrapped in single quotes,
    // and each ' becomes '\'' so the shell closes the quote, adds a literal quote and reopens it.
    // Example: /opt/a b becomes '/opt/a b'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

OperatorAccounts::OperatorAccounts(QString appPath, Terminate terminate)
    : appPath_(std::move(appPath)), terminate_(std::move(terminate)) {
    // Without a terminate function, failures end the process through std::exit.
    if (!terminate_)
        terminate_ = [](int code) { std::exit(code); };
}

QString OperatorAccounts::FirstRunText(const QString& appPath, const QString& osUser,
                                       bool needsInit) {
    // Example: appPath /opt/x gives "/opt/x/bin/acctmgr --app-path /opt/x".
    const QString tool = ShellWord(appPath + QStringLiteral("/bin/acctmgr")) +
                         QStringLiteral(" --app-path ") + ShellWord(appPath);
    QString text = QStringLiteral("还没有操作员帐号，无法登录控制台。");
    text += osUser.isEmpty() ? QStringLiteral("请管理员在终端中运行：")
                             : QStringLiteral("请管理员以帐户 %1 在终端中运行：").arg(osUser);
    text += QStringLiteral("\n\n");
    // The init step is listed only when the accounts file is known to be missing.
    if (needsInit)
        text += tool + QStringLiteral(" init\n");
    text += tool + QStringLiteral(" add 用户名 --group ") + QString::fromUtf8(kAdministratorGroup) +
            QStringLiteral("\n\n");
    text += QStringLiteral("acctmgr 从标准输入读入新帐号的口令。然后重新启动控制台。");
    return text;
}

bool OperatorAccounts::Load() {
    const bool fileMissing = AccountsFileMissing(appPath_);
    const std::optional<AuditKeys> keys = AuditKeys::Load(appPath_);
    // The accounts are read only if the audit keys loaded and the file is not plainly missing. An
    // XML error while reading counts as a failure.
    bool ok = keys.has_value() && !fileMissing;
    if (ok) {
        keys_ = *keys;
        try {
            accounts_.LoadFile(AppFile(appPath_, InstallPaths::kAccounts));
        } catch (const XmlError&) {
            ok = false;
        }
    }
    // Success needs both a clean load and at least one account.
    if (ok && accounts_.HasAccounts())
        return true;
    // A file that reads but holds no accounts, or a missing file, gets the first-run instructions.
    // Key or XML failures get a generic warning.
    if (ok || fileMissing) {
        MessageBox::Current().Show(kInfoCaption, FirstRunText(appPath_, OsUserName(), fileMissing),
                                   MessageBox::Icon::Information, MessageBox::Ok);
    } else {
        MessageBox::Current().Show(kInfoCaption, QStringLiteral("加载审计信息出错"),
                                   MessageBox::Icon::Warning, MessageBox::Ok);
    }
    terminate_(-1);
    return false;
}

std::optional<AuditOptions> OperatorAccounts::ReadOptions(QString& error) {
    try {
        return accounts_.Options();
    } catch (const AuditValueError& e) {
        error = e.Text();
        return std::nullopt;
    }
}

// Returns at once if a user is already logged in. dialog.Succeeded() is checked again after show,
// so a replacement show function cannot report success on its own.
bool OperatorAccounts::RequireLogin(const QString& right, ShowDialog show) {
    if (!accounts_.CurrentUser().isEmpty())
        return true;
    QString error;
    const std::optional<AuditOptions> options = ReadOptions(error);
    if (!options) {
        MessageBox::Current().Show(kInfoCaption, error, MessageBox::Icon::Warning, MessageBox::Ok);
        terminate_(-1);
        return false;
    }
    LoginFlow flow(accounts_, keys_, *options, right);
    LoginDialog dialog(flow, appPath_, terminate_);
    if (!show)
        show = [](LoginDialog& d) { return d.exec() == QDialog::Accepted && d.Succeeded(); };
    const bool ok = show(dialog) && dialog.Succeeded();
    if (!ok) {
        terminate_(-1);
        return false;
    }
    return true;
}

// A file that group or others may read or write is refused. Only the first line is used, read with
// a 4096 cap and with trailing CR and LF removed, so an empty file gives an empty password.
std::optional<QString> OperatorAccounts::ReadPasswordFile(const QString& path, QString& error) {
    QFileInfo info(path);
    if (!info.isFile()) {
        error = QStringLiteral("password file not found");
        return std::nullopt;
    }
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (info.permissions() & open) {
        error = QStringLiteral("password file may be read by others; allow its owner only");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("password file cannot be read");
        return std::nullopt;
    }
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Returns nullopt on success and the error text otherwise: the flow's box texts joined by
// newlines, or a fixed text when the flow gave none. terminate_ is not called on this path.
std::optional<QString> OperatorAccounts::LoginWithPasswordFile(const QString& right,
                                                               const QString& user,
                                                               const QString& passwordFile) {
    QString error;
    const std::optional<QString> password = ReadPasswordFile(passwordFile, error);
    if (!password)
        return error;
    const std::optional<AuditOptions> options = ReadOptions(error);
    if (!options)
        return error;
    LoginFlow flow(accounts_, keys_, *options, right);
    const LoginEffects e = flow.PasswordLogin(user, *password);
    if (e.success)
        return std::nullopt;
    QStringList texts;
    for (const LoginEffects::Box& box : e.boxes)
        texts.append(box.text);
    if (texts.isEmpty())
        texts.append(QStringLiteral("登录失败"));
    return texts.join(QLatin1Char('\n'));
}

} // namespace lk
