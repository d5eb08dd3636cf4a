#pragma once
#include <QByteArray>
#include <QString>

namespace lk {

// The two stored forms of an operator's password.
//  passwd:     Base64 of the password's bytes under RC4 with the installation's 8-character
//              key; the text is the decrypted bytes up to the first zero byte (kept readable
//              for existing files).
//  passwdhash: "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in Base64), written by
//              the account tool; preferred when present.
class StoredPassword {
public:
    static constexpr qsizetype kMaxDecodedBytes = 256;
    static constexpr int kDefaultIterations = 210000;
    static constexpr int kMinIterations = 1000;
    static constexpr int kMaxIterations = 5000000;

    static QByteArray DecryptPasswd(const QString& passwd, const QByteArray& key);
    static QString EncryptPasswd(const QString& password, const QByteArray& key);

    static QString MakeHash(const QString& password, int iterations = kDefaultIterations);
    // False for a wrong password and for a malformed hash text.
    static bool VerifyHash(const QString& hash, const QString& password);

    // Checks `typed` against the account's attributes: the hash when there is one, otherwise
    // the RC4 text (compared as the typed text's GBK bytes).
    static bool Matches(const QString& passwdhash, const QString& passwd, const QString& typed,
                        const QByteArray& key);
};

} // namespace lk
