/*
 * Checks the MD5 digest against the RFC 1321 suite, against OpenSSL when fed in random pieces, and
 * over a whole file. For the file, Md5FileHex returns the hex digest, or std::nullopt when the
 * file cannot be read.
 */
#include "public/MD5.h"
#include "public/RandomBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/md5.h>

namespace {

// Reference digest from OpenSSL, as lowercase hex.
QByteArray OpenSslMd5Hex(const QByteArray& data) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    ::MD5(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest);
    return QByteArray(reinterpret_cast<const char*>(digest), MD5_DIGEST_LENGTH).toHex();
}

TEST(MD5, Rfc1321TestSuite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lk::Md5Hex(c.text), QByteArray(c.digest));
    }
}

// Random lengths around the 64-byte block and 56-byte padding edges, fed in random pieces.
TEST(MD5, IncrementalMatchesOpenSslOnRandomInput) {
    std::mt19937 rng(1321);
    lk::MD5 md5; // reused: Final() starts the next digest
    for (int round = 0; round < 300; ++round) {
        const QByteArray data = RandomBytes(rng, RandomInt(rng, 0, 300));
        qsizetype pos = 0;
        while (pos < data.size()) {
            // Piece sizes run from 0 to 80 and are clipped to what remains, so empty updates and
            // pieces that cross block edges both occur.
            const qsizetype n = std::min<qsizetype>(RandomInt(rng, 0, 80), data.size() - pos);
            md5.Update(QByteArrayView(data).sliced(pos, n));
            pos += n;
        }
        // Final returns the raw 16-byte digest, so it is turned into hex before comparing.
        ASSERT_EQ(md5.Final().toHex(), OpenSslMd5Hex(data)) << "length " << data.size();
    }
}

TEST(MD5, FileDigestReadsTheWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(7);
    const QByteArray data = RandomBytes(rng, 200'001); // several read blocks and a partial one
    const QString path = dir.filePath("rule.new");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    EXPECT_EQ(lk::Md5FileHex(path), std::optional(OpenSslMd5Hex(data)));
    // A missing file gives std::nullopt rather than an empty or partial digest.
    EXPECT_EQ(lk::Md5FileHex(dir.filePath("missing")), std::nullopt);
}

} // namespace
