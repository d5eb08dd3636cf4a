/*
 * Runs the account tool's store end to end in a temporary installation and checks that the
 * console's own login code accepts what it writes. Each store call returns a value that tests
 * false on success and true on error, so ASSERT_FALSE marks steps that must work. After each
 * change a fresh AuditAccounts, key set and LoginFlow read the files, as a new console run would.
 * The test covers accounts, password changes, locking, certificate issue and deletion.
 */
#include "../../tools/acctmgr/AccountStore.h"
#include "accounts/core/LoginFlow.h"
#include "accounts/core/OperatorCertificate.h"
#include "accounts/core/OperatorRights.h"
#include "public/ConsoleDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

// Returns empty bytes when the file cannot be opened.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The account tool's files are what the console reads: accounts, keys and certificates.
TEST(AcctmgrTest, AccountsItWritesLogInAtTheConsole) {
    QTemporaryDir app;
    acctmgr::AccountStore init(app.path());
    ASSERT_FALSE(init.Init());
    // A second Init on the same directory must fail rather than replace the accounts file.
    EXPECT_TRUE(init.Init()) << "init replaced an existing accounts file";
    // The accounts file, the key file and the CA key must grant no read access to group or others.
    for (const char* secret : {"etc/audit.xml", "etc/audit.keys", "etc/operators-ca.key"})
        EXPECT_EQ(QFileInfo(app.filePath(QString::fromLatin1(secret))).permissions() &
                      (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions())
            << secret;

    acctmgr::AccountStore store(app.path());
    ASSERT_FALSE(store.Open());
    const qint64 now = LocalWallClockSeconds();
    ASSERT_FALSE(store.Add(QStringLiteral("chief"), QString::fromUtf8(kAdministratorGroup),
                           QStringLiteral("both"), QStringLiteral("Pa55-word"), now));
    ASSERT_FALSE(store.Add(QStringLiteral("viewer"), QString::fromUtf8(kReadOnlyGroup),
                           QStringLiteral("passwd"), QStringLiteral("view-pw"), now));
    // Add must fail for a name already present, a group not in the file, and a 17-character
    // password.
    EXPECT_TRUE(store.Add(QStringLiteral("chief"), QString::fromUtf8(kAdministratorGroup),
                          QStringLiteral("both"), QStringLiteral("x"), now))
        << "duplicate";
    EXPECT_TRUE(store.Add(QStringLiteral("x"), QStringLiteral("nogroup"), QStringLiteral("both"),
                          QStringLiteral("x"), now));
    EXPECT_TRUE(store.Add(QStringLiteral("long"), QString::fromUtf8(kReadOnlyGroup),
                          QStringLiteral("passwd"), QString(17, u'p'), now))
        << "a password the login dialog cannot take";
    // The plain password must not appear anywhere in the written file.
    EXPECT_FALSE(Read(app.filePath(QStringLiteral("etc/audit.xml"))).contains("Pa55-word"));

    auto login = [&](const QString& user, const QString& password) {
        AuditAccounts accounts;
        accounts.LoadFile(app.filePath(QStringLiteral("etc/audit.xml")));
        // Resetting the shared counter keeps failed logins in one call from counting toward a lock
        // in the next.
        LoginFlow::FailureCounter() = 0;
        LoginFlow flow(accounts, *AuditKeys::Load(app.path()), accounts.Options(),
                       QStringLiteral("启动控制台"));
        const LoginEffects e = flow.PasswordLogin(user, password);
        QStringList rights;
        // Collects every right in kOperatorRights the account holds after this login, so chief
        // must end up holding all of them.
        for (const char* r : kOperatorRights)
            if (accounts.HasRight(QString::fromUtf8(r)))
                rights.append(QString::fromUtf8(r));
        return std::make_pair(e, rights);
    };
    auto [ok, rights] = login(QStringLiteral("chief"), QStringLiteral("Pa55-word"));
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(rights.size(), qsizetype(kOperatorRights.size()));
    // The read-only group grants no console right, so viewer's correct password still ends in a
    // refusal box.
    EXPECT_EQ(login(QStringLiteral("viewer"), QStringLiteral("view-pw")).first.boxes.at(0).text,
              QStringLiteral("该用户没有权限"));

    ASSERT_FALSE(store.SetPassword(QStringLiteral("chief"), QStringLiteral("n3w"), now));
    EXPECT_FALSE(login(QStringLiteral("chief"), QStringLiteral("Pa55-word")).first.success);
    EXPECT_TRUE(login(QStringLiteral("chief"), QStringLiteral("n3w")).first.success);

    // A locked account is refused even with the right password, and unlocking it restores login.
    ASSERT_FALSE(store.SetLocked(QStringLiteral("chief"), true));
    EXPECT_EQ(login(QStringLiteral("chief"), QStringLiteral("n3w")).first.boxes.at(0).text,
              QStringLiteral("该帐号已经被锁定"));
    ASSERT_FALSE(store.SetLocked(QStringLiteral("chief"), false));
    EXPECT_TRUE(login(QStringLiteral("chief"), QStringLiteral("n3w")).first.success);

    // An issued certificate passes the console's certificate checks.
    const QString out = app.filePath(QStringLiteral("certs"));
    ASSERT_FALSE(store.IssueCertificate(QStringLiteral("chief"), out));
    // The issued private key must not be readable by others.
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/chief.key")).permissions() & QFileDevice::ReadOther,
              QFileDevice::Permissions());
    {
        AuditAccounts accounts;
        accounts.LoadFile(app.filePath(QStringLiteral("etc/audit.xml")));
        LoginFlow flow(accounts, *AuditKeys::Load(app.path()), accounts.Options(),
                       QStringLiteral("启动控制台"));
        // Fields in order: certificate, key, an empty passphrase, and the installation's
        // operators' CA certificate.
        const CertificateChoice choice{Read(out + QStringLiteral("/chief.crt")),
                                       Read(out + QStringLiteral("/chief.key")),
                                       {},
                                       Read(OperatorCertificate::CaCertificatePath(app.path()))};
        // ChooseCertificate yields the text that CertificateLogin then needs; on failure its first
        // box says why.
        const LoginEffects chosen = flow.ChooseCertificate(QStringLiteral("chief"), choice);
        ASSERT_TRUE(chosen.secretText)
            << (chosen.boxes.empty() ? "" : chosen.boxes[0].text.toStdString());
        EXPECT_TRUE(flow.CertificateLogin(QStringLiteral("chief"), *chosen.secretText).success);
    }

    ASSERT_FALSE(store.Delete(QStringLiteral("viewer")));
    // List gives one tab-separated line per account; once viewer is deleted only chief is left,
    // since the failed Adds wrote nothing.
    EXPECT_EQ(store.List().size(), 1);
    EXPECT_TRUE(store.List().first().startsWith(QStringLiteral("chief\t")));
}

} // namespace
} // namespace lk
