/*
 * Tests certificate login, in which a certificate and key are chosen for a user and the login then
 * uses the text that choice returns. Pki builds one set of certificates on first use, signed at
 * run time with validity counted in days from now, and every test shares it. Each parameterised
 * case names the certificate and key to offer, plus the warning box and log record expected when
 * the choice is refused. Further tests cover a certificate that passed for one user being used for
 * another, unknown and password-only accounts, and how CertificateInfo reads subjects and
 * validity.
 */
#include "AccountsFixture.h"
#include "accounts/core/CertificateInfo.h"
#include "accounts/core/OperatorCertificate.h"

#include <QRegularExpression>

namespace lk::test {
namespace {

// The operators' CA, a second CA, and the certificates the cases choose from.
struct Pki {
    // ca is the operators' CA the choices are checked against; otherCa has the same subject but
    // its own key, so only the signature tells the two apart.
    CertificateIssuer::Issued ca, otherCa;
    CertificateIssuer::Issued valid, expired, notYet, fromOther, selfSigned, protectedKey,
        capsPrefix, noPrefix, otherName, noNames;

    static const Pki& Get() {
        // Function-local static: built once per process on the first call and shared by all tests.
        static const Pki pki = Make();
        return pki;
    }

private:
    static Pki Make() {
        // The default key set's prefix; operator units start with it unless a case needs
        // otherwise.
        const QString prefix = AuditKeys{}.certPrefix;
        const QString unit = prefix + QStringLiteral("Operator");
        const QString admin = QStringLiteral("Admin");
        Pki p;
        // Arguments: organization, unit, common name, whether it is a CA, then start and end in
        // days from now.
        p.ca = *CertificateIssuer::SelfSigned(QStringLiteral("Ops"), prefix + QStringLiteral("CA"),
                                              QStringLiteral("Ops CA"), true, -1, 3650);
        p.otherCa =
            *CertificateIssuer::SelfSigned(QStringLiteral("Ops"), prefix + QStringLiteral("CA"),
                                           QStringLiteral("Ops CA"), true, -1, 3650);
        auto issue = [&](const CertificateIssuer::Issued& ca, const QString& o, const QString& ou,
                         int from, int to, const QByteArray& phrase = {}) {
            // The organization is also used as the common name, as the Subject check below shows.
            return *CertificateIssuer::Issue(ca.certPem, ca.keyPem, o, ou, o, from, to, phrase);
        };
        // Valid from yesterday for 30 days; below, expired ran from 60 days back to yesterday and
        // notYet starts in 2 days.
        p.valid = issue(p.ca, admin, unit, -1, 30);
        p.expired = issue(p.ca, admin, unit, -60, -1);
        p.notYet = issue(p.ca, admin, unit, 2, 30);
        p.fromOther = issue(p.otherCa, admin, unit, -1, 30);
        // Same subject as valid but signed with its own key, not the CA's.
        p.selfSigned = *CertificateIssuer::SelfSigned(admin, unit, admin, false, -1, 30);
        // Its private key is stored under the passphrase phrase-1.
        p.protectedKey = issue(p.ca, admin, unit, -1, 30, "phrase-1");
        // The unit is the prefix in capitals followed by more text, and the case using it is
        // expected to pass, so the prefix check must ignore case and trailing text.
        p.capsPrefix = issue(p.ca, admin, prefix.toUpper() + QStringLiteral("Extra Text"), -1, 30);
        p.noPrefix = issue(p.ca, admin, QStringLiteral("Operators"), -1, 30);
        p.otherName = issue(p.ca, QStringLiteral("Other"), unit, -1, 30);
        // Empty organization and empty unit.
        p.noNames = issue(p.ca, QString(), QString(), -1, 30);
        return p;
    }
};

struct CertCase {
    const char* name;
    CertificateIssuer::Issued Pki::*cert;
    CertificateIssuer::Issued Pki::*key; // whose key is offered (nullptr: the certificate's)
    const char* passphrase;
    bool lowerCasePrefix; // the installation's prefix written in lower case
    const char* box;      // "" for accepted
    // The message of the single log record expected on refusal.
    const char* record;
};

class CertificateChoiceTest : public AccountsFixture,
                              public ::testing::WithParamInterface<CertCase> {};

TEST_P(CertificateChoiceTest, AcceptsOnlyOperatorCertificatesWithTheirKeys) {
    const CertCase& c = GetParam();
    const Pki& pki = Pki::Get();
    // Lower-casing the installation's prefix, then calling Reload to rebuild the flow, sets it
    // against capsPrefix's capitals.
    if (c.lowerCasePrefix) {
        keys_.certPrefix = keys_.certPrefix.toLower();
        Reload();
    }
    CertificateChoice choice;
    choice.certPem = (pki.*c.cert).certPem;
    // Offers the key of c.key when one is set, otherwise the certificate's own key; this gives the
    // mismatched-key case.
    choice.keyPem = (pki.*(c.key ? c.key : c.cert)).keyPem;
    choice.passphrase = c.passphrase;
    choice.caPem = pki.ca.certPem;
    const LoginEffects e = flow_->ChooseCertificate(QStringLiteral("Admin"), choice);
    // No choice, accepted or refused, ends the login at this step.
    EXPECT_FALSE(e.Ends());
    if (!*c.box) {
        EXPECT_TRUE(e.boxes.empty()) << e.boxes[0].text.toStdString();
        // An accepted choice returns the authorization text naming the organization, Admin, and
        // logs nothing until the login itself.
        EXPECT_EQ(e.secretText, QStringLiteral("本证书授权给：Admin"));
        EXPECT_TRUE(records_.empty());
        const LoginEffects login = flow_->CertificateLogin(QStringLiteral("Admin"), *e.secretText);
        EXPECT_TRUE(login.success);
        // Only the login logs: one record at level 1, and the console right is granted.
        ASSERT_EQ(records_.size(), 1u);
        EXPECT_EQ(records_[0].message, QStringLiteral("用户证书验证通过"));
        EXPECT_EQ(records_[0].level, 1);
        EXPECT_TRUE(accounts_->HasRight(QStringLiteral("启动控制台")));
        return;
    }
    ASSERT_EQ(e.boxes.size(), 1u);
    EXPECT_EQ(e.boxes[0].text, QString::fromUtf8(c.box));
    EXPECT_EQ(e.boxes[0].icon, MessageBox::Icon::Warning);
    EXPECT_FALSE(e.secretText.has_value());
    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(records_[0].message, QString::fromUtf8(c.record));
    // A refusal logs one record at level 3.
    EXPECT_EQ(records_[0].level, 3);
    // Without a certificate that passed, the login is refused.
    const LoginEffects login =
        flow_->CertificateLogin(QStringLiteral("Admin"), QStringLiteral("本证书授权给：Admin"));
    EXPECT_FALSE(login.success);
}

// Each case gives its name, the certificate, whose key is offered, the passphrase, the prefix
// case, and the expected box and record. A certificate not yet valid gets the same box and record
// as one from another CA or a self-signed one, while an expired one gets its own. The last lambda
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Certificates, CertificateChoiceTest,
    ::testing::Values(CertCase{"Valid", &Pki::valid, nullptr, "", false, "", ""},
                      CertCase{"PrefixInCapitalsWithMoreText", &Pki::capsPrefix, nullptr, "", true,
                               "", ""},
                      CertCase{"ProtectedKeyWithItsPhrase", &Pki::protectedKey, nullptr, "phrase-1",
                               false, "", ""},
                      CertCase{"ProtectedKeyWrongPhrase", &Pki::protectedKey, nullptr, "nope",
                               false, "私钥的密码不正确", "证书私钥不可用"},
                      CertCase{"SelfSignedSameSubject", &Pki::selfSigned, nullptr, "", false,
                               "证书不是由操作员证书中心签发的", "证书不合法"},
                      CertCase{"AnotherCa", &Pki::fromOther, nullptr, "", false,
                               "证书不是由操作员证书中心签发的", "证书不合法"},
                      CertCase{"NotYetValid", &Pki::notYet, nullptr, "", false,
                               "证书不是由操作员证书中心签发的", "证书不合法"},
                      CertCase{"Expired", &Pki::expired, nullptr, "", false,
                               "证书已经过期，请联系获得新的证书", "证书已经过期"},
                      CertCase{"KeyOfAnotherCertificate", &Pki::valid, &Pki::capsPrefix, "", false,
                               "私钥与证书不匹配", "证书私钥不匹配"},
                      CertCase{"OuWithoutPrefix", &Pki::noPrefix, nullptr, "", false,
                               "证书不是合法的身份证书", "证书不合法"},
                      CertCase{"OrganizationIsAnotherUser", &Pki::otherName, nullptr, "", false,
                               "证书中包含的信息与用户名不符合", "证书与用户名不符合"},
                      CertCase{"NoOrganizationNorUnit", &Pki::noNames, nullptr, "", false,
                               "证书不合法", "证书不合法"}),
    [](const auto& info) { return std::string(info.param.name); });

// A choice that passed for Admin is tied to that name: logging in as Other with its text is
// refused and leaves no current user.
TEST_F(AccountsFixture, CertificateOfOneUserDoesNotLogInAnother) {
    const Pki& pki = Pki::Get();
    const CertificateChoice choice{pki.valid.certPem, pki.valid.keyPem, {}, pki.ca.certPem};
    const LoginEffects chosen = flow_->ChooseCertificate(QStringLiteral("Admin"), choice);
    ASSERT_TRUE(chosen.secretText);
    // The operator types another name after the certificate passed.
    const LoginEffects login = flow_->CertificateLogin(QStringLiteral("Other"), *chosen.secretText);
    EXPECT_FALSE(login.success);
    ASSERT_EQ(login.boxes.size(), 1u);
    EXPECT_EQ(login.boxes[0].text, QStringLiteral("请选择身份证书"));
    EXPECT_TRUE(accounts_->CurrentUser().isEmpty());
}

TEST_F(AccountsFixture, CertificateChoiceRefusesUnknownAndPasswordOnlyAccounts) {
    const Pki& pki = Pki::Get();
    const CertificateChoice choice{pki.valid.certPem, pki.valid.keyPem, {}, pki.ca.certPem};
    // Names compare with letter case, so admin is unknown; the record is still logged under
    // conadmin.
    const LoginEffects unknown = flow_->ChooseCertificate(QStringLiteral("admin"), choice);
    ASSERT_EQ(unknown.boxes.size(), 1u);
    EXPECT_EQ(unknown.boxes[0].text, QStringLiteral("证书中包含的信息与输入的用户名不符"));
    EXPECT_EQ(records_.at(0).user, QStringLiteral("conadmin"));
    EXPECT_FALSE(unknown.Ends());

    const LoginEffects pwOnly = flow_->ChooseCertificate(QStringLiteral("pwonly"), choice);
    ASSERT_EQ(pwOnly.boxes.size(), 1u);
    EXPECT_EQ(pwOnly.boxes[0].text, QStringLiteral("登录失败，该用户不能使用证书认证登录"));
    // A password-only account is refused with exit code -1.
    EXPECT_EQ(pwOnly.exitCode, -1);

    // An empty text is taken as no certificate having been chosen.
    const LoginEffects empty = flow_->CertificateLogin(QStringLiteral("Admin"), QString());
    EXPECT_EQ(empty.boxes.at(0).text, QStringLiteral("请选择身份证书"));
}

TEST(Tx509InfoTest, SubjectInCertificateOrderAndValidityTexts) {
    const Pki& pki = Pki::Get();
    CertificateInfo info;
    ASSERT_TRUE(info.LoadPem(pki.valid.certPem));
    const QString prefix = AuditKeys{}.certPrefix;
    // Subject and issuer list O, OU and CN in the order they were given to the issuer.
    EXPECT_EQ(info.Subject(), QStringLiteral("O=Admin, OU=%1Operator, CN=Admin").arg(prefix));
    EXPECT_EQ(info.Issuer(), QStringLiteral("O=Ops, OU=%1CA, CN=Ops CA").arg(prefix));
    EXPECT_EQ(info.Organization(), QStringLiteral("Admin"));
    EXPECT_EQ(info.OrganizationalUnit(), prefix + QStringLiteral("Operator"));
    const QDateTime end = info.NotAfter();
    // Fields after the year are space-padded to two places, so month 3 shows as " 3"; the expected
    // text is built from NotAfter with that same format.
    EXPECT_EQ(info.NotAfterText(),
              QString::asprintf("%02d-%2d-%2d %2d:%2d:%2d", end.date().year(), end.date().month(),
                                end.date().day(), end.time().hour(), end.time().minute(),
                                end.time().second()));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^\\d{4}-[ \\d]\\d-[ \\d]\\d [ \\d]\\d:[ \\d]\\d:[ \\d]\\d$"))
                    .match(info.NotBeforeText())
                    .hasMatch())
        << info.NotBeforeText().toStdString();
    // NotAfter lies within two minutes of 30 days from now, which matches the end offset valid was
    // issued with.
    EXPECT_LT(qAbs(end.secsTo(QDateTime::currentDateTimeUtc().addDays(30))), 120);

    // Empty bytes, non-PEM text, half a certificate and a private key PEM must all fail to load.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("not a certificate"),
          pki.valid.certPem.left(pki.valid.certPem.size() / 2), pki.valid.keyPem})
        EXPECT_FALSE(CertificateInfo().LoadPem(bad));
}

} // namespace
} // namespace lk::test
