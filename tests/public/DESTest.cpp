/*
 * Checks single-DES ECB encryption and decryption against known vectors and against OpenSSL, block
 * by block, on random keys and data. The DES constructor and both ECB calls throw
 * std::invalid_argument for keys that are not exactly 8 bytes and for data that is not a whole
 * number of 8-byte blocks.
 */
#include "public/DES.h"
#include "public/RandomBytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <stdexcept>

namespace {

// The first two keys differ only in the low bit of every byte (0x13/0x12, 0x34/0x35 and so on).
// DES ignores those parity bits, so both keys give the same cipher text.
TEST(DES, KnownVectorsBothWays) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"123556789abddef0", "0123456789abcdef", "85e813540f0ab405"}, // same key, parity flipped
        {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"}, // "Now is t"
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"}, // variable plaintext test
        {"8001010101010101", "0000000000000000", "95a8d72813daa94d"}, // variable key test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const lk::DES des(QByteArray::fromHex(c.key));
        EXPECT_EQ(des.EncryptEcb(QByteArray::fromHex(c.plain)).toHex(), QByteArray(c.cipher));
        EXPECT_EQ(des.DecryptEcb(QByteArray::fromHex(c.cipher)).toHex(), QByteArray(c.plain));
    }
}

TEST(DES, EcbMatchesOpenSslOnRandomInput) {
    std::mt19937 rng(463);
    for (int round = 0; round < 300; ++round) {
        const QByteArray key = RandomBytes(rng, 8);
        // The data is 0 to 20 whole blocks, so empty input is covered as well.
        const QByteArray data = RandomBytes(rng, 8 * RandomInt(rng, 0, 20));

        DES_cblock keyBlock;
        memcpy(keyBlock, key.constData(), 8);
        DES_key_schedule schedule;
        // The unchecked setter accepts any random key, whatever its parity or weakness, as lk::DES
        // is expected to.
        DES_set_key_unchecked(&keyBlock, &schedule);
        QByteArray expected(data.size(), '\0');
        for (qsizetype i = 0; i < data.size(); i += 8) {
            DES_cblock in, out;
            memcpy(in, data.constData() + i, 8);
            DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
            memcpy(expected.data() + i, out, 8);
        }

        const lk::DES des(key);
        const QByteArray cipher = des.EncryptEcb(data);
        ASSERT_EQ(cipher, expected) << "key " << key.toHex().constData();
        ASSERT_EQ(des.DecryptEcb(cipher), data);
    }
}

TEST(DES, RejectsWrongSizes) {
    // Seven and nine bytes are both rejected: the key must be exactly eight.
    EXPECT_THROW(lk::DES(QByteArray(7, 'k')), std::invalid_argument);
    EXPECT_THROW(lk::DES(QByteArray(9, 'k')), std::invalid_argument);
    const lk::DES des(QByteArray(8, 'k'));
    // Twelve and one bytes are not whole 8-byte blocks, so both directions reject them.
    EXPECT_THROW(des.EncryptEcb(QByteArray(12, 'x')), std::invalid_argument);
    EXPECT_THROW(des.DecryptEcb(QByteArray(1, 'x')), std::invalid_argument);
}

} // namespace
