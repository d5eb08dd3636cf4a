/*
 * Wraps OpenSSL for Ed25519 key pairs, signatures and SHA-256. unique_ptr deleters free each
 * OpenSSL object on every return path. Keys are read from PEM through a memory BIO; a pass phrase
 * is never asked for, and any key that is not Ed25519 is refused. SignFeed and VerifyFeed use the
 * one-shot EVP_DigestSign and EVP_DigestVerify with no digest, as Ed25519 requires. The OpenSSL
 * error queue is cleared after reads and failures, so stale errors do not show up in later calls.
 */
#include "rulefeed/FeedSignature.h"

#include "rulefeed/FeedManifest.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace rulefeed {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

Bio ReadBio(QByteArrayView pem) {
    // The cap also keeps the size inside int, so the cast below cannot truncate.
    if (pem.size() > kMaxManifestBytes) // a PEM key is a few hundred bytes
        return nullptr;
    return Bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
}

bool IsEd25519(const Pkey& key) {
    // A null key, left by a failed read, counts as not Ed25519.
    return key && EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_ED25519;
}

// Never ask for a pass phrase: keys of a feed are read from files without one.
int NoPassphrase(char*, int, int, void*) {
    // Returning -1 makes an encrypted key fail to load instead of prompting for a pass phrase on
    // the terminal.
    return -1;
}

Pkey ReadPublicKey(QByteArrayView pem) {
    Bio bio = ReadBio(pem);
    Pkey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    // A failed read leaves entries in the thread's error queue; they are cleared whether or not a
    // key came out.
    ERR_clear_error();
    // An RSA or EC key in valid PEM parses, but is refused here.
    return IsEd25519(key) ? std::move(key) : nullptr;
}

Pkey ReadPrivateKey(QByteArrayView pem) {
    Bio bio = ReadBio(pem);
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    ERR_clear_error();
    return IsEd25519(key) ? std::move(key) : nullptr;
}

QByteArray BioText(BIO* bio) {
    char* data = nullptr;
    // data points into the BIO's own buffer; QByteArray copies it before the caller frees the BIO.
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? QByteArray(data, length) : QByteArray();
}

} // namespace

std::optional<FeedKeyPair> GenerateFeedKeyPair(QString* error) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* raw = nullptr;
    // keygen allocates `raw` only on success, and it is wrapped in a Pkey right after.
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
        SetError(error, QStringLiteral("cannot generate an Ed25519 key"));
        return std::nullopt;
    }
    const Pkey key(raw);
    const Bio priv(BIO_new(BIO_s_mem()));
    const Bio pub(BIO_new(BIO_s_mem()));
    // With no cipher the private key is written unencrypted as PKCS #8, the only form
    // ReadPrivateKey can load, since it refuses pass phrases.
    if (!priv || !pub ||
        PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
        SetError(error, QStringLiteral("cannot write the key pair"));
        return std::nullopt;
    }
    return FeedKeyPair{BioText(priv.get()), BioText(pub.get())};
}

std::optional<QByteArray> SignFeed(QByteArrayView privatePem, QByteArrayView message,
                                   QString* error) {
    const Pkey key = ReadPrivateKey(privatePem);
    if (!key) {
        SetError(error, QStringLiteral("not an Ed25519 private key in PEM form"));
        return std::nullopt;
    }
    const MdCtx ctx(EVP_MD_CTX_new());
    QByteArray signature(kSignatureBytes, '\0');
    // length goes in as the buffer size and comes back as the signature length, which must be
    // exactly 64.
    size_t length = size_t(signature.size());
    // The null digest and the one-shot call are what Ed25519 needs, because it cannot sign in
    // streamed updates.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       size_t(message.size())) != 1 ||
        length != size_t(kSignatureBytes)) {
        ERR_clear_error();
        SetError(error, QStringLiteral("signing failed"));
        return std::nullopt;
    }
    return signature;
}

bool IsFeedPublicKey(QByteArrayView publicPem) {
    return ReadPublicKey(publicPem) != nullptr;
}

bool VerifyFeed(QByteArrayView publicPem, QByteArrayView message, QByteArrayView signature) {
    // A signature of the wrong length is refused before any key is parsed.
    if (signature.size() != kSignatureBytes)
        return false;
    const Pkey key = ReadPublicKey(publicPem);
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const int ok = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
        size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.data()),
        size_t(message.size()));
    ERR_clear_error();
    // EVP_DigestVerify gives 0 for a bad signature and a negative value for an error; only 1
    // counts as valid.
    return ok == 1;
}

QByteArray Sha256Hex(QByteArrayView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // On failure the result is empty; otherwise the 32 digest bytes become 64 lowercase hex digits
    // through toHex.
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

} // namespace rulefeed
