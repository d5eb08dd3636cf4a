/*
 * Checks the account file's value rules. Integer and boolean attributes either convert or fail
 * with a fixed error text. Stored RC4 password texts decrypt and stop at a zero byte. Salted
 * hashes verify only the right password and only well-formed text. The audit key file loads with
 * defaults, survives a Save and Load, and is refused when others can read it or a value has the
 * wrong length. Each attribute case is parsed from a one-element document that AttributeDoc
 * builds.
 */
#include "accounts/core/AuditKeys.h"
#include "accounts/core/AuditValues.h"
#include "accounts/core/StoredPassword.h"
#include "public/Base64.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace lk {
namespace {

// One element with the given attribute text (nullptr: attribute absent).
class AttributeDoc {
public:
    // Builds <a><e v="value"/></a>, or <a><e/></a> for nullptr, so the reader sees either an
    // absent attribute or exactly the given text; Initialize, SetBuffer and Parse run in that
    // order.
    explicit AttributeDoc(const char* value) {
        QByteArray xml = "<a><e";
        if (value)
            xml += QByteArray(" v=\"") + value + "\"";
        xml += "/></a>";
        parser_.Initialize();
        parser_.SetBuffer(xml);
        parser_.Parse();
    }
    // The first child element of the root, which is the single e element the constructor wrote.
    DomNode Node() const { return parser_.Root().ChildElements().first(); }

private:
    DomParser parser_;
};

struct IntCase {
    const char* value;
    std::optional<qint32> expected; // nothing: the conversion error
};

TEST(AuditValuesTest, IntegersFollowTheFileRules) {
    // An absent attribute reads as 0 and leading digits are taken ("12abc" gives 12), while text
    // with no leading digit, a minus sign or an empty value raises AuditValueError.
    const IntCase cases[] = {
        {nullptr, 0},         {"0", 0},          {"90", 90}, {"12abc", 12}, {"abc", std::nullopt},
        {"-3", std::nullopt}, {"", std::nullopt}};
    for (const IntCase& c : cases) {
        AttributeDoc doc(c.value);
        if (c.expected) {
            EXPECT_EQ(ReadIntAttribute(doc.Node(), QStringLiteral("v")), *c.expected) << c.value;
            continue;
        }
        try {
            ReadIntAttribute(doc.Node(), QStringLiteral("v"));
            ADD_FAILURE() << "no error for " << c.value;
        } catch (const AuditValueError& e) {
            // The error text is a fixed prefix that names the attribute v, followed by the raw
            // value as written.
            EXPECT_EQ(e.Text(),
                      QStringLiteral("Int类型转换错误域v，值") + QString::fromUtf8(c.value));
        }
    }
}

TEST(AuditValuesTest, BooleansAreTrueOrFalseInAnyCase) {
    // true and false match in any letter case and absence reads as false; other words, digits and
    // a leading space are errors.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {nullptr, false},      {"true", true},      {"TRUE", true},         {"False", false},
        {"yes", std::nullopt}, {"1", std::nullopt}, {" true", std::nullopt}};
    for (const auto& [value, expected] : cases) {
        AttributeDoc doc(value);
        if (expected) {
            EXPECT_EQ(ReadBoolAttribute(doc.Node(), QStringLiteral("v")), *expected) << value;
            continue;
        }
        try {
            ReadBoolAttribute(doc.Node(), QStringLiteral("v"));
            ADD_FAILURE() << "no error for " << value;
        } catch (const AuditValueError& e) {
            EXPECT_EQ(e.Text(),
                      QStringLiteral("Boolean类型转换错误:域v，值") + QString::fromUtf8(value));
        }
    }
}

TEST(StoredPasswordTest, Rc4TextDecodesWithTheStandardCipher) {
    // The published ARCFOUR vector: key "Key", "Plaintext" -> BB F3 16 E8 D9 40 AF 0A D3.
    const QByteArray cipher = QByteArray::fromHex("BBF316E8D940AF0AD3");
    const QString stored = QString::fromLatin1(Base64Encode(cipher));
    EXPECT_EQ(StoredPassword::DecryptPasswd(stored, "Key"), QByteArray("Plaintext"));
    // The text ends at the first zero byte.
    const QByteArray withZero = QByteArray::fromHex("BBF316E8D9");
    QByteArray padded = withZero;
    // The sixth ciphertext byte 0x40 enciphers 't', so 0x40 ^ 't' is that keystream byte; XOR with
    // 0 gives the byte that deciphers to a zero, and the decrypted text stops there as "Plain".
    padded.append(char(0x40 ^ 't' ^ 0));
    EXPECT_EQ(StoredPassword::DecryptPasswd(QString::fromLatin1(Base64Encode(padded)), "Key"),
              QByteArray("Plain"));
    // Round trip: a non-ASCII password enciphered with a key matches when checked with the same
    // key.
    EXPECT_TRUE(StoredPassword::Matches(
        {}, StoredPassword::EncryptPasswd(QStringLiteral("口令1"), "k8k8k8k8"),
        QStringLiteral("口令1"), "k8k8k8k8"));
}

TEST(StoredPasswordTest, HashVerifiesOnlyTheRightPasswordAndWellFormedTexts) {
    // MakeHash takes the password and an iteration count; its text splits on '$' into four parts,
    // the second being that count.
    const QString hash = StoredPassword::MakeHash(QStringLiteral("s3cret"), 1000);
    EXPECT_TRUE(StoredPassword::VerifyHash(hash, QStringLiteral("s3cret")));
    EXPECT_FALSE(StoredPassword::VerifyHash(hash, QStringLiteral("s3cret ")));
    // Each call draws a new salt, so hashing the same password twice gives different text.
    EXPECT_NE(StoredPassword::MakeHash(QStringLiteral("s3cret"), 1000), hash) << "salt not fresh";
    const QStringList parts = hash.split(u'$');
    // Every broken text must fail: empty, only three parts, another scheme name, a count of 10 or
    // 999999999, and a digest replaced by AAAA.
    for (const QString& broken :
         {QString(), parts.mid(0, 3).join(u'$'),
          QStringLiteral("md5$1000$") + parts[2] + u'$' + parts[3],
          QStringLiteral("pbkdf2-sha256$10$") + parts[2] + u'$' + parts[3],
          QStringLiteral("pbkdf2-sha256$999999999$") + parts[2] + u'$' + parts[3],
          parts[0] + u'$' + parts[1] + u'$' + parts[2] + QStringLiteral("$AAAA")})
        EXPECT_FALSE(StoredPassword::VerifyHash(broken, QStringLiteral("s3cret")))
            << broken.toStdString();
}

TEST(AuditKeysTest, ReadsOwnerOnlyFilesWithValuesOfTheRightLength) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("etc")));
    // With no key file in etc, Load still returns keys, and they hold the defaults.
    EXPECT_EQ(AuditKeys::Load(dir.path())->passwordKey, AuditKeys{}.passwordKey) << "defaults";

    AuditKeys custom;
    custom.passwordKey = "abcdefgh";
    custom.certPrefix = QStringLiteral("ACME-OPS-123");
    ASSERT_TRUE(custom.Save(dir.path()));
    const std::optional<AuditKeys> read = AuditKeys::Load(dir.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->passwordKey, QByteArray("abcdefgh"));
    EXPECT_EQ(read->certPrefix, QStringLiteral("ACME-OPS-123"));

    // Granting others read access makes Load refuse the file, although its content is the one just
    // read back.
    QFile::setPermissions(AuditKeys::FilePath(dir.path()), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ReadOther);
    EXPECT_FALSE(AuditKeys::Load(dir.path())) << "a key file others can read was trusted";

    // Parse rejects a 5-character password key where 8 was accepted, a 15-character prefix where
    // 12 was accepted, and a line without '='.
    EXPECT_FALSE(AuditKeys::Parse("passwordkey=short\n"));
    EXPECT_FALSE(AuditKeys::Parse("certprefix=TOO-LONG-PREFIX\n"));
    EXPECT_FALSE(AuditKeys::Parse("no equals sign\n"));
}

} // namespace
} // namespace lk
