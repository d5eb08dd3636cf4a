/*
 * Implements the operator-certificate checks and the issuing of certificates on top of OpenSSL.
 * PEM texts enter through memory BIOs and are parsed into X509 and EVP_PKEY objects held by
 * unique_ptr deleters, so an early return frees whatever was already made. ChainsTo verifies a
 * certificate against a store holding only the installation CA at a given time, ReadPrivateKey
 * tells a key that wants a pass phrase from one that cannot be read, and ProvesPossession signs
 * and verifies a random challenge. The issuing side generates P-256 keys, builds and signs a v3
 * certificate through Build, and writes certificate and key back to PEM through Export.
 */
#include "accounts/core/OperatorCertificate.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>

namespace lk {

namespace {

// Adapts an OpenSSL free function to a unique_ptr deleter, so each pointer type below names the
// one function that releases its object.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// A read-only BIO over the bytes; BIO_new_mem_buf does not copy them, so `bytes` must outlive the
// BIO. The size is narrowed to int, as the call takes.
BioPtr MemoryBio(const QByteArray& bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

// The pointer from BIO_get_mem_data belongs to the BIO, so the QByteArray copy is made here,
// before the BIO is freed.
QByteArray BioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// State handed to PassphraseCallback: the pass phrase to give, and whether OpenSSL asked for one
// at all, which tells an encrypted key from an unreadable text.
struct Passphrase {
    const QByteArray* text;
    bool asked = false;
};

// Sets `asked` before anything else, so even a refusal records that the key is encrypted. Refuses
// with -1 when there is no text, an empty text or one longer than the `size`-byte buffer. No
// terminator is written; OpenSSL uses the returned length.
int PassphraseCallback(char* buffer, int size, int, void* user) {
    auto* p = static_cast<Passphrase*>(user);
    p->asked = true;
    if (!p->text || p->text->isEmpty() || p->text->size() > size)
        return -1;
    std::memcpy(buffer, p->text->constData(), size_t(p->text->size()));
    return int(p->text->size());
}

// Returns nothing for an empty pass phrase so that OpenSSL never prompts on a terminal.
int NoPrompt(char*, int, int, void*) {
    return -1;
}

// The first PEM certificate in `pem`, or null for an empty text, a failed BIO or a parse error.
// NoPrompt keeps the read from waiting on a terminal.
X509Ptr ReadCert(const QByteArray& pem) {
    if (pem.isEmpty())
        return nullptr;
    BioPtr bio = MemoryBio(pem);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, &NoPrompt, nullptr) : nullptr);
}

// A fresh EC key on the P-256 curve; null when generation fails.
KeyPtr NewKey() {
    return KeyPtr(EVP_EC_gen("P-256"));
}

// Appends one subject entry as UTF-8. An empty value adds nothing and still counts as success, so
// a field may be left blank; -1 and 0 append the entry as a new set at the end of the name.
bool AddEntry(X509_NAME* name, const char* field, const QString& value) {
    if (value.isEmpty())
        return true;
    const QByteArray utf8 = value.toUtf8();
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(utf8.constData()),
                                      int(utf8.size()), -1, 0) == 1;
}

// The context carries issuer and subject so that the "hash" and "keyid" values can be computed; no
// config database is used. X509_add_ext stores its own copy, so the built extension is freed
// either way.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Builds and signs a certificate for `key`; `issuerCert` null means self-signed.
X509Ptr Build(EVP_PKEY* key, X509* issuerCert, EVP_PKEY* issuerKey, const QString& organization,
              const QString& unit, const QString& commonName, bool isCa, int notBeforeDays,
              int notAfterDays) {
    X509Ptr cert(X509_new());
    if (!cert)
        return nullptr;
    // Version value 2 means X.509 v3, which the extensions added below need.
    X509_set_version(cert.get(), 2);
    BIGNUM* serial = BN_new();
    // A random serial of up to 120 bits; with BN_RAND_TOP_ANY the top bit may be zero, so it can
    // come out shorter.
    BN_rand(serial, 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    // Both ends are offsets in days from the current time; a negative notBeforeDays backdates the
    // start, e.g. -1 and 365 give a window from a day ago to a year ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(notBeforeDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(notAfterDays) * 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (!AddEntry(name, "O", organization) || !AddEntry(name, "OU", unit) ||
        !AddEntry(name, "CN", commonName))
        return nullptr;
    // For a self-signed certificate the certificate is its own issuer, so the issuer name copies
    // the subject just set and the key identifiers are computed against itself.
    X509* issuer = issuerCert ? issuerCert : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
    // A CA gets CA:TRUE with certificate and CRL signing; any other certificate gets CA:FALSE with
    // digital signature only. Both are marked critical.
    if (!AddExtension(cert.get(), issuer, NID_basic_constraints,
                      isCa ? "critical,CA:TRUE" : "critical,CA:FALSE") ||
        !AddExtension(cert.get(), issuer, NID_key_usage,
                      isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature") ||
        !AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash"))
        return nullptr;
    // The authority key identifier is added only when a separate issuer is given.
    if (issuerCert && !AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid"))
        return nullptr;
    // Signs with SHA-256 under the issuer's key when given, otherwise under the certificate's own
    // key.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

// An empty pass phrase writes the key unencrypted; any other encrypts it with AES-256-CBC under
// that phrase. Nothing is returned if either PEM write fails.
std::optional<CertificateIssuer::Issued> Export(X509* cert, EVP_PKEY* key,
                                                const QByteArray& passphrase) {
    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert) != 1)
        return std::nullopt;
    const EVP_CIPHER* cipher = passphrase.isEmpty() ? nullptr : EVP_aes_256_cbc();
    if (PEM_write_bio_PrivateKey(keyBio.get(), key, cipher,
                                 reinterpret_cast<const unsigned char*>(passphrase.constData()),
                                 int(passphrase.size()), nullptr, nullptr) != 1)
        return std::nullopt;
    return CertificateIssuer::Issued{BioBytes(certBio.get()), BioBytes(keyBio.get())};
}

} // namespace

// The CA certificate and key sit at fixed paths under the application directory.
QString OperatorCertificate::CaCertificatePath(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kOperatorsCaCert);
}

QString OperatorCertificate::CaKeyPath(const QString& appPath) {
    return AppFile(appPath, InstallPaths::kOperatorsCaKey);
}

// The store holds the single CA certificate and no untrusted chain is passed, so only a
// certificate the CA signed directly, or the CA certificate itself, can verify.
bool OperatorCertificate::ChainsTo(const CertificateInfo& cert, const QByteArray& caPem,
                                   const QDateTime& now) {
    if (!cert.IsValid())
        return false;
    X509Ptr ca = ReadCert(caPem);
    StorePtr store(X509_STORE_new());
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!ca || !store || !ctx || X509_STORE_add_cert(store.get(), ca.get()) != 1)
        return false;
    if (X509_STORE_CTX_init(ctx.get(), store.get(), cert.Certificate(), nullptr) != 1)
        return false;
    // Validity is judged at `now` rather than at the system clock, so expiry and not-yet-valid
    // follow the caller's instant.
    X509_STORE_CTX_set_time(ctx.get(), 0, time_t(now.toSecsSinceEpoch()));
    return X509_verify_cert(ctx.get()) == 1;
}

// A move takes the key pointer and leaves the source null, so exactly one Key frees it.
OperatorCertificate::Key::Key(Key&& other) noexcept
    : result(other.result), key(std::exchange(other.key, nullptr)) {}

// Frees the held key before taking the other's; self-assignment is skipped so the key is not freed
// while still kept.
OperatorCertificate::Key& OperatorCertificate::Key::operator=(Key&& other) noexcept {
    if (this != &other) {
        EVP_PKEY_free(key);
        result = other.result;
        key = std::exchange(other.key, nullptr);
    }
    return *this;
}

// EVP_PKEY_free accepts null, so a Key that never read a key or was moved from is destroyed
// without effect.
OperatorCertificate::Key::~Key() {
    EVP_PKEY_free(key);
}

OperatorCertificate::Key OperatorCertificate::ReadPrivateKey(const QByteArray& pem,
                                                             const QByteArray& passphrase) {
    // Empty texts and texts over CertificateInfo::kMaxFileBytes come back Unreadable without
    // parsing.
    Key out;
    if (pem.isEmpty() || pem.size() > CertificateInfo::kMaxFileBytes)
        return out;
    BioPtr bio = MemoryBio(pem);
    Passphrase p{&passphrase};
    // PEM_read_bio_PrivateKey looks for the first private-key block, so a file holding certificate
    // and key works as a key file.
    out.key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, &PassphraseCallback, &p) : nullptr;
    // A failed read is NeedsPassphrase only when OpenSSL called the callback, meaning the key is
    // encrypted and the phrase was missing, too long or wrong; otherwise it is Unreadable.
    if (out.key)
        out.result = KeyResult::Ok;
    else
        out.result = p.asked ? KeyResult::NeedsPassphrase : KeyResult::Unreadable;
    return out;
}

bool OperatorCertificate::ProvesPossession(const CertificateInfo& cert, EVP_PKEY* key) {
    if (!cert.IsValid() || !key)
        return false;
    // A fresh 32-byte random challenge each call, signed with `key` and verified with the
    // certificate's public key; it passes only when the two keys form a pair.
    unsigned char challenge[32];
    if (RAND_bytes(challenge, sizeof challenge) != 1)
        return false;
    MdCtxPtr sign(EVP_MD_CTX_new());
    size_t length = 0;
    // The first EVP_DigestSign with a null buffer only reports the largest signature length; the
    // second signs and sets `length` to the real size, which can be smaller for ECDSA.
    if (!sign || EVP_DigestSignInit(sign.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(sign.get(), nullptr, &length, challenge, sizeof challenge) != 1)
        return false;
    QByteArray signature(qsizetype(length), '\0');
    auto* sig = reinterpret_cast<unsigned char*>(signature.data());
    if (EVP_DigestSign(sign.get(), sig, &length, challenge, sizeof challenge) != 1)
        return false;
    // get0 returns a key owned by the certificate, so it is not freed here.
    EVP_PKEY* publicKey = X509_get0_pubkey(cert.Certificate());
    MdCtxPtr verify(EVP_MD_CTX_new());
    return publicKey && verify &&
           EVP_DigestVerifyInit(verify.get(), nullptr, EVP_sha256(), nullptr, publicKey) == 1 &&
           EVP_DigestVerify(verify.get(), sig, length, challenge, sizeof challenge) == 1;
}

std::optional<CertificateIssuer::Issued> CertificateIssuer::SelfSigned(const QString& organization,
                                                                       const QString& unit,
                                                                       const QString& commonName,
                                                                       bool isCa, int notBeforeDays,
                                                                       int notAfterDays) {
    KeyPtr key = NewKey();
    if (!key)
        return std::nullopt;
    X509Ptr cert = Build(key.get(), nullptr, nullptr, organization, unit, commonName, isCa,
                         notBeforeDays, notAfterDays);
    // Self-signed output is written without a pass phrase.
    return cert ? Export(cert.get(), key.get(), {}) : std::nullopt;
}

std::optional<CertificateIssuer::Issued>
CertificateIssuer::Issue(const QByteArray& caCertPem, const QByteArray& caKeyPem,
                         const QString& organization, const QString& unit,
                         const QString& commonName, int notBeforeDays, int notAfterDays,
                         const QByteArray& passphrase) {
    // The CA key is read without a pass phrase, so an encrypted CA key makes Issue return nothing.
    // Issued certificates are never CAs, and the new key is encrypted only when `passphrase` is
    // given.
    X509Ptr ca = ReadCert(caCertPem);
    OperatorCertificate::Key caKey = OperatorCertificate::ReadPrivateKey(caKeyPem);
    KeyPtr key = NewKey();
    if (!ca || !caKey.key || !key)
        return std::nullopt;
    X509Ptr cert = Build(key.get(), ca.get(), caKey.key, organization, unit, commonName, false,
                         notBeforeDays, notAfterDays);
    return cert ? Export(cert.get(), key.get(), passphrase) : std::nullopt;
}

} // namespace lk
