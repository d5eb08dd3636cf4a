#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace rulefeed {

// An Ed25519 key pair as PEM texts: the private key in PKCS #8, the public key as a
// SubjectPublicKeyInfo (the forms `openssl genpkey` and `openssl pkey -pubout` write).
struct FeedKeyPair {
    QByteArray privatePem;
    QByteArray publicPem;
};

std::optional<FeedKeyPair> GenerateFeedKeyPair(QString* error = nullptr);

// The raw 64-byte Ed25519 signature of `message` (as `openssl pkeyutl -sign -rawin` makes it).
// Nothing, with the reason, when the key is not an Ed25519 private key.
std::optional<QByteArray> SignFeed(QByteArrayView privatePem, QByteArrayView message,
                                   QString* error = nullptr);

// A public key that can check feeds: the PEM holds an Ed25519 public key.
bool IsFeedPublicKey(QByteArrayView publicPem);

// True only when `signature` is a valid Ed25519 signature of `message` by `publicPem`.
bool VerifyFeed(QByteArrayView publicPem, QByteArrayView message, QByteArrayView signature);

// SHA-256 of the bytes, as 64 lowercase hexadecimal digits.
QByteArray Sha256Hex(QByteArrayView bytes);

} // namespace rulefeed
