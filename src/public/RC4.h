#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

namespace lk {

// The RC4 (ARCFOUR) stream cipher: standard key schedule, key stream used from its first byte.
// Encryption and decryption are the same operation; the key stream continues across calls.
class RC4 {
public:
    // The key must not be empty (std::invalid_argument).
    explicit RC4(QByteArrayView key);

    // `in` and `out` may be the same buffer.
    void Crypt(const void* in, void* out, size_t length);
    void CryptInPlace(QByteArray& data);
    QByteArray Crypt(QByteArrayView data);

private:
    uint8_t s_[256];
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};

} // namespace lk
