/*
 * Checks Base64 encoding and decoding against the RFC 4648 vectors and against OpenSSL's
 * EVP_EncodeBlock on 300 random inputs from a fixed seed. The tests also cover the lenient
 * decoder: it stops at the first "=", skips characters outside the alphabet, and drops leftover
 * bits.
 */
#include "public/Base64.h"
#include "public/RandomBytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

struct Case {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
constexpr Case kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, RfcVectorsBothWays) {
    for (const Case& c : kRfcVectors) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(lk::Base64Encode(c.plain), QByteArray(c.encoded));
        EXPECT_EQ(lk::Base64Decode(c.encoded), QByteArray(c.plain));
    }
}

// Worked example for "+/8=": the values 62, 63 and 60 give the bits 111110 111111 111100. The
// first 16 of these are 0xFB 0xFF, and the 2 leftover bits are dropped. Likewise, "Zm9vY" decodes
// to 3 bytes, because the lone "Y" gives only 6 bits.
TEST(Base64, DecodeStopsAtFillAndSkipsForeignCharacters) {
    const Case cases[] = {
        {"foo", "Zm9v=Zm9v"},                           // nothing after the first "="
        {"", "=Zm9v"},        {"foob", "Zm 9v\r\nY-g"}, // blanks, line breaks and "-" are skipped
        {"f", "Zg"},                                    // no fill characters needed
        {"fo", "Zm8"},        {"foo", "Zm9vY"}, // a lone trailing character carries no whole byte
        {"\xfb\xff", "+/8="},                   // the two last alphabet characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(lk::Base64Decode(c.encoded), QByteArray(c.plain));
    }
}

TEST(Base64, MatchesOpenSslOnRandomInput) {
    std::mt19937 rng(4648);
    for (int round = 0; round < 300; ++round) {
        const QByteArray data = RandomBytes(rng, RandomInt(rng, 0, 200));
        // EVP_EncodeBlock writes a terminating NUL after the text, so the buffer is one byte
        // larger. Its return value excludes the NUL, which is why the buffer is truncated to it.
        QByteArray expected(lk::Base64EncodedSize(data.size()) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
                                      reinterpret_cast<const unsigned char*>(data.constData()),
                                      int(data.size()));
        expected.truncate(n);

        const QByteArray encoded = lk::Base64Encode(data);
        ASSERT_EQ(encoded, expected) << "input " << data.toHex().constData();
        ASSERT_EQ(lk::Base64Decode(encoded), data);
    }
}

} // namespace
