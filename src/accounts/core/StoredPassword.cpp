/*
 * Checks and produces the two stored password forms: the RC4 text in Base64, compared as GBK
 * bytes, and a salted PBKDF2-HMAC-SHA256 hash text. Matches uses the hash whenever the account has
 * one.
 */
#include "accounts/core/StoredPassword.h"

#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/RC4.h"

#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace lk {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Derives 32 bytes with PBKDF2-HMAC-SHA256; `out` is sized first so OpenSSL writes into it.
bool Derive(const QByteArray& password, const QByteArray& salt, int iterations, QByteArray& out) {
    out.resize(kHashBytes);
    return PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()),
                             int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                             reinterpret_cast<unsigned char*>(out.data())) == 1;
}

} // namespace

// Decoded bytes past kMaxDecodedBytes are dropped before decryption, and an empty input or key
// gives an empty result. After RC4 the text ends at the first zero byte, e.g. decrypted "abc\0\0"
// yields "abc".
QByteArray StoredPassword::DecryptPasswd(const QString& passwd, const QByteArray& key) {
    QByteArray bytes = Base64Decode(passwd.toLatin1());
    if (bytes.size() > kMaxDecodedBytes)
        bytes.truncate(kMaxDecodedBytes);
    if (bytes.isEmpty() || key.isEmpty())
        return {};
    RC4(key).CryptInPlace(bytes);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

QString StoredPassword::EncryptPasswd(const QString& password, const QByteArray& key) {
    QByteArray bytes = ToGbk(password);
    RC4(key).CryptInPlace(bytes);
    return QString::fromLatin1(Base64Encode(bytes));
}

// A fresh 16-byte salt per call, so two hashes of one password differ; empty on an RNG or
// derivation failure. The iteration count goes into the text so VerifyHash derives with the same
// count.
QString StoredPassword::MakeHash(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return {};
    QByteArray hash;
    if (!Derive(password.toUtf8(), salt, iterations, hash))
        return {};
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

// Texts with other than four parts, another scheme, a count outside
// kMinIterations..kMaxIterations, a salt under 8 bytes or a hash not 32 bytes are refused before
// any derivation, which bounds the work a stored text can demand. CRYPTO_memcmp compares in
// constant time.
bool StoredPassword::VerifyHash(const QString& hash, const QString& password) {
    const QStringList parts = hash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != u"pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.size() < 8 || expected.size() != kHashBytes)
        return false;
    QByteArray actual;
    if (!Derive(password.toUtf8(), salt, iterations, actual))
        return false;
    return CRYPTO_memcmp(actual.constData(), expected.constData(), kHashBytes) == 0;
}

bool StoredPassword::Matches(const QString& passwdhash, const QString& passwd, const QString& typed,
                             const QByteArray& key) {
    // A non-empty hash decides alone; the RC4 text is not tried after a mismatch.
    if (!passwdhash.isEmpty())
        return VerifyHash(passwdhash, typed);
    return DecryptPasswd(passwd, key) == ToGbk(typed);
}

} // namespace lk
