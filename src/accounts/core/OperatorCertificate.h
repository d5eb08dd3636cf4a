#pragma once
#include "accounts/core/CertificateInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;

namespace lk {

// The checks that make a certificate login mean something: the certificate is issued by the
// operators' CA kept in the installation and is within its validity, and the operator holds
// its private key (proved by signing a fresh random challenge that the certificate's public
// key verifies).
class OperatorCertificate {
public:
    enum class KeyResult { Ok, NeedsPassphrase, Unreadable };

    static QString CaCertificatePath(const QString& appPath); // \etc\operators-ca.crt
    static QString CaKeyPath(const QString& appPath);         // \etc\operators-ca.key

    // True when `cert` chains to the CA certificate in `caPem` and is valid at `now`.
    static bool ChainsTo(const CertificateInfo& cert, const QByteArray& caPem,
                         const QDateTime& now = QDateTime::currentDateTimeUtc());

    // Reads a PEM private key (a key file, or a PEM holding certificate and key). A protected
    // key needs its pass phrase.
    struct Key {
        KeyResult result = KeyResult::Unreadable;
        EVP_PKEY* key = nullptr; // owned; freed by the destructor
        Key() = default;
        Key(Key&& other) noexcept;
        Key& operator=(Key&& other) noexcept;
        ~Key();
    };
    static Key ReadPrivateKey(const QByteArray& pem, const QByteArray& passphrase = {});

    // Signs a fresh random challenge with `key` and verifies it with the certificate's key.
    static bool ProvesPossession(const CertificateInfo& cert, EVP_PKEY* key);
};

// Makes the operators' CA and the certificates it issues (account tool and tests).
class CertificateIssuer {
public:
    struct Issued {
        QByteArray certPem;
        QByteArray keyPem; // unencrypted unless a pass phrase was given
    };
    // A self-signed certificate (a CA when `isCa`) with subject O = organization, OU = unit,
    // CN = commonName, valid from now + notBeforeDays to now + notAfterDays.
    static std::optional<Issued> SelfSigned(const QString& organization, const QString& unit,
                                            const QString& commonName, bool isCa, int notBeforeDays,
                                            int notAfterDays);
    // A certificate signed by the CA given as PEM texts.
    static std::optional<Issued> Issue(const QByteArray& caCertPem, const QByteArray& caKeyPem,
                                       const QString& organization, const QString& unit,
                                       const QString& commonName, int notBeforeDays,
                                       int notAfterDays, const QByteArray& passphrase = {});
};

} // namespace lk
