#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace lk {

// The DES block cipher (FIPS 46-3) and its ECB mode. The key is 8 bytes; the parity bit of each
// key byte is ignored.
class DES {
public:
    static constexpr int kBlockSize = 8;

    // The key must be exactly 8 bytes (std::invalid_argument).
    explicit DES(QByteArrayView key);

    void EncryptBlock(const uint8_t* in, uint8_t* out) const { Crypt(in, out, false); }
    void DecryptBlock(const uint8_t* in, uint8_t* out) const { Crypt(in, out, true); }

    // ECB over a whole buffer whose length is a multiple of 8 (std::invalid_argument otherwise);
    // the caller pads.
    QByteArray EncryptEcb(QByteArrayView data) const { return Ecb(data, false); }
    QByteArray DecryptEcb(QByteArrayView data) const { return Ecb(data, true); }

private:
    void Crypt(const uint8_t* in, uint8_t* out, bool decrypt) const;
    QByteArray Ecb(QByteArrayView data, bool decrypt) const;

    // Per round, the 48-bit subkey as eight 6-bit groups.
    uint8_t subkeys_[16][8];
};

} // namespace lk
