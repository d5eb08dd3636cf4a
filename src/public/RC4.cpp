/*
 * Implements RC4. The constructor runs the key schedule into s_, and each Crypt call advances i_
 * and j_ to draw key-stream bytes, which are XORed into the data. The state persists between
 * calls, so the order and lengths of the calls decide which key-stream bytes each buffer gets.
 */
#include "public/RC4.h"

#include <stdexcept>
#include <utility>

namespace lk {

RC4::RC4(QByteArrayView key) {
    if (key.isEmpty())
        throw std::invalid_argument("RC4 key is empty");
    for (int k = 0; k < 256; ++k)
        s_[k] = uint8_t(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // Key bytes repeat cyclically, and the uint8_t casts keep j modulo 256.
        j = uint8_t(j + s_[k] + static_cast<uint8_t>(key[k % key.size()]));
        std::swap(s_[k], s_[j]);
    }
}

void RC4::Crypt(const void* in, void* out, size_t length) {
    const auto* src = static_cast<const uint8_t*>(in);
    auto* dst = static_cast<uint8_t*>(out);
    // In-place use works because each input byte is read before the output byte at the same
    // position is written.
    for (size_t n = 0; n < length; ++n) {
        i_ = uint8_t(i_ + 1);
        j_ = uint8_t(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        dst[n] = src[n] ^ s_[uint8_t(s_[i_] + s_[j_])];
    }
}

void RC4::CryptInPlace(QByteArray& data) {
    char* p = data.data();
    Crypt(p, p, size_t(data.size()));
}

QByteArray RC4::Crypt(QByteArrayView data) {
    QByteArray out(data.size(), Qt::Uninitialized);
    Crypt(data.data(), out.data(), size_t(data.size()));
    return out;
}

} // namespace lk
