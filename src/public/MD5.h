#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lk {

// MD5 message digest (RFC 1321), fed incrementally.
class MD5 {
public:
    static constexpr int kDigestSize = 16;

    MD5() { Init(); }

    // Starts a new digest.
    void Init();
    void Update(const void* data, size_t length);
    void Update(QByteArrayView data) { Update(data.data(), size_t(data.size())); }
    // The 16 digest bytes; the object starts a new digest afterwards.
    QByteArray Final();

private:
    void Transform(const uint8_t* block);

    uint32_t state_[4];
    uint64_t length_; // bytes hashed so far
    uint8_t buffer_[64];
    size_t buffered_;
};

// Lower-case hexadecimal text of a digest, 32 digits.
QByteArray Md5Hex(QByteArrayView data);

// Digest of a file's bytes, read in blocks; nothing when the file cannot be opened or read.
std::optional<QByteArray> Md5FileHex(const QString& path);

} // namespace lk
