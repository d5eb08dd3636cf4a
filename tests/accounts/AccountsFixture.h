/*
 * Gives each account test a temporary installation whose etc/audit.xml is written afresh and
 * loaded into a new AuditAccounts and LoginFlow. SetUp writes the default file. A test may call
 * WriteAccounts with other options, or change keys_ and call Reload; either way a new flow is
 * built that sees the change. Every login record the accounts object logs lands in records_, which
 * Reload empties. AttributeInFile reads the file through a separate object, so tests can check
 * what was saved.
 */
#pragma once
#include "accounts/core/AuditAccounts.h"
#include "accounts/core/AuditKeys.h"
#include "accounts/core/LoginFlow.h"
#include "accounts/core/StoredPassword.h"
#include "public/ConsoleDateTime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace lk::test {

// An installation with an accounts file: the administrators' group with every right the
// tests ask for, an empty read-only group, and accounts covering each rule of the login.
class AccountsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("etc")));
        // The failure counter lives outside any one flow, so it is reset here; otherwise failures
        // left by an earlier test would count toward this test's limit.
        LoginFlow::FailureCounter() = 0;
        WriteAccounts(QStringLiteral("lock"), 3, 5);
    }

    QString AppPath() const { return dir_.path(); }
    QString AuditFile() const { return dir_.filePath(QStringLiteral("etc/audit.xml")); }

    // Passwords are enciphered with keys_.passwordKey, the same keys the flow is given, so the
    // file's texts decrypt at login.
    QString Rc4(const QString& password) const {
        return StoredPassword::EncryptPasswd(password, keys_.passwordKey);
    }

    // retry < 0 leaves "loginretrytimes" out.
    void WriteAccounts(const QString& failmode, int retry, int pause) {
        const QString now = QString::number(LocalWallClockSeconds());
        // old is 200 days back, past the passwdexpiretime of 90 written below, so stale's update
        // time is older than that limit while the accounts dated now are not.
        const QString old = QString::number(LocalWallClockSeconds() - 200 * 86400);
        QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<audit>\n<accounts>\n");
        // Every account made by this helper is in the administrators' group; only reader, added by
        // hand below, belongs to the read-only group.
        auto account = [&](const QString& name, const QString& extra) {
            xml += QStringLiteral("<account loginname=\"%1\" group=\"管理员\" %2/>\n")
                       .arg(name, extra);
        };
        account(QStringLiteral("Admin"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" authmode=\"both\"")
                    .arg(Rc4(QStringLiteral("pw-admin")), now));
        account(QStringLiteral("Other"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" authmode=\"both\"")
                    .arg(Rc4(QStringLiteral("pw-other")), now));
        account(QStringLiteral("certonly"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" authmode=\"cert\"")
                    .arg(Rc4(QStringLiteral("pw")), now));
        account(QStringLiteral("pwonly"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" authmode=\"passwd\"")
                    .arg(Rc4(QStringLiteral("pw")), now));
        account(QStringLiteral("disabled"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" forbitted=\"TRUE\"")
                    .arg(Rc4(QStringLiteral("pw")), now));
        account(QStringLiteral("locked"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" locked=\"true\"")
                    .arg(Rc4(QStringLiteral("pw")), now));
        // noupdate has no update attribute, which the integer reader takes as 0.
        account(QStringLiteral("noupdate"),
                QStringLiteral("passwd=\"%1\"").arg(Rc4(QStringLiteral("pw"))));
        account(QStringLiteral("stale"),
                QStringLiteral("passwd=\"%1\" update=\"%2\"").arg(Rc4(QStringLiteral("pw")), old));
        account(
            QStringLiteral("exempt"),
            QStringLiteral("passwd=\"%1\" passwdexpire=\"True\"").arg(Rc4(QStringLiteral("pw"))));
        account(QStringLiteral("mustchange"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" mustchangepasswd=\"true\"")
                    .arg(Rc4(QStringLiteral("pw")), now));
        // locked="yes" and, below, update="abc" are not valid boolean and integer texts, so
        // reading them raises the conversion errors the values test checks.
        account(QStringLiteral("yesbool"),
                QStringLiteral("passwd=\"%1\" update=\"%2\" locked=\"yes\"")
                    .arg(Rc4(QStringLiteral("pw")), now));
        account(QStringLiteral("badint"),
                QStringLiteral("passwd=\"%1\" update=\"abc\"").arg(Rc4(QStringLiteral("pw"))));
        // hashed keeps an RC4 text of a different password beside its hash, so a test can tell
        // which of the two the login checks.
        account(QStringLiteral("hashed"),
                QStringLiteral("passwd=\"%1\" passwdhash=\"%2\" update=\"%3\"")
                    .arg(Rc4(QStringLiteral("old")),
                         StoredPassword::MakeHash(QStringLiteral("pw-hash"), 1000), now));
        xml += QStringLiteral(
                   "<account loginname=\"reader\" group=\"只读\" passwd=\"%1\" update=\"%2\"/>\n")
                   .arg(Rc4(QStringLiteral("pw")), now);
        // The administrators' group holds four functions, including the console one Reload asks
        // for by default; the read-only group holds none.
        xml += QStringLiteral("</accounts>\n<groups>\n<group name=\"管理员\">\n"
                              "<function name=\"启动控制台\"/><function name=\"启动探测器\"/>"
                              "<function name=\"启动日志分析\"/>"
                              "<function name=\"Alpha\"/></group>\n<group name=\"只读\"/>\n"
                              "</groups>\n<option>\n");
        if (retry >= 0)
            xml += QStringLiteral("<loginretrytimes value=\"%1\"/>\n").arg(retry);
        // .arg(pause) replaces %1, setting loginsplitetime, then .arg(failmode) replaces the
        // remaining %2; loginlocktime is always written as 0.
        xml += QStringLiteral(
                   "<loginsplitetime value=\"%1\"/>\n<passwdexpiretime value=\"90\"/>\n"
                   "<loginlocktime value=\"0\"/>\n<failmode value=\"%2\"/>\n</option>\n</audit>\n")
                   .arg(pause)
                   .arg(failmode);
        QFile file(AuditFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
        file.close();
        // Reload runs only after the file is closed, so the new objects read the complete text.
        Reload();
    }

    // Reads the file again into a new accounts object and login flow (a new run).
    void Reload(const QString& right = QStringLiteral("启动控制台")) {
        // A new object each run drops whatever state the previous accounts object held.
        accounts_ = std::make_unique<AuditAccounts>();
        accounts_->LoadFile(AuditFile());
        records_.clear();
        // The hook is set after LoadFile, so only records from later calls reach records_.
        accounts_->SetLogHook([this](const LoginRecord& r) { records_.push_back(r); });
        // right names the function a login must grant; by default it is the console function.
        flow_ = std::make_unique<LoginFlow>(*accounts_, keys_, accounts_->Options(), right);
    }

    QString AttributeInFile(const QString& user, const QString& name) {
        AuditAccounts fresh;
        fresh.LoadFile(AuditFile());
        // An absent attribute shows as <absent>, so a test can tell a missing attribute from an
        // empty one.
        return fresh.FindAccount(user).Attribute(name).value_or(QStringLiteral("<absent>"));
    }

    QTemporaryDir dir_;
    AuditKeys keys_;
    std::unique_ptr<AuditAccounts> accounts_;
    std::unique_ptr<LoginFlow> flow_;
    std::vector<LoginRecord> records_;
};

} // namespace lk::test
