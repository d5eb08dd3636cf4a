/*
 * Checks RC4 against published vectors and against OpenSSL. Crypt returns new bytes, while
 * CryptInPlace overwrites its argument. The key stream runs on across calls on one object, so a
 * fresh object made from the same key decrypts what another encrypted.
 */
#include "public/RC4.h"
#include "public/RandomBytes.h"

#include <gtest/gtest.h>
#include <openssl/rc4.h>
#include <stdexcept>

namespace {

TEST(RC4, KnownVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipherHex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(lk::RC4(c.key).Crypt(c.plain).toHex(), QByteArray(c.cipherHex));
        QByteArray data = QByteArray::fromHex(c.cipherHex);
        lk::RC4(c.key).CryptInPlace(data);
        EXPECT_EQ(data, QByteArray(c.plain));
    }
}

// The key stream continues across calls: the data goes in two pieces.
TEST(RC4, MatchesOpenSslOnRandomInput) {
    std::mt19937 rng(4);
    for (int round = 0; round < 300; ++round) {
        const QByteArray key = RandomBytes(rng, RandomInt(rng, 1, 300));
        const QByteArray data = RandomBytes(rng, RandomInt(rng, 0, 600));
        // The split may be 0 or the full length, so one of the two pieces can be empty.
        const qsizetype split = RandomInt(rng, 0, int(data.size()));

        RC4_KEY reference;
        RC4_set_key(&reference, int(key.size()),
                    reinterpret_cast<const unsigned char*>(key.data()));
        QByteArray expected(data.size(), '\0');
        RC4(&reference, size_t(data.size()), reinterpret_cast<const unsigned char*>(data.data()),
            reinterpret_cast<unsigned char*>(expected.data()));

        lk::RC4 rc4(key);
        QByteArray actual = rc4.Crypt(QByteArrayView(data).first(split));
        actual += rc4.Crypt(QByteArrayView(data).sliced(split));
        ASSERT_EQ(actual, expected) << "key " << key.toHex().constData();
    }
}

TEST(RC4, RejectsEmptyKey) {
    // An empty key throws std::invalid_argument.
    EXPECT_THROW(lk::RC4{QByteArrayView{}}, std::invalid_argument);
}

} // namespace
