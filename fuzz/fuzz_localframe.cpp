// What another local process sends on the single-instance channel: frames cut from random
// reads, then every copy-data record decoded.
#include "platform/CopyDataRecord.h"
#include "platform/LocalFrameReader.h"

#include <cstdint>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LocalFrameReader reader;
    size_t pos = 0;
    unsigned seed = size ? data[size - 1] : 0;
    while (pos < size && !reader.Broken()) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - pos, 1 + (seed >> 8) % 64);
        reader.Append(QByteArrayView(reinterpret_cast<const char*>(data + pos), qsizetype(n)));
        pos += n;
        while (auto frame = reader.Next()) {
            if (frame->op == LocalFrame::Op::CopyData)
                if (auto record = CopyDataRecord::Decode(frame->kind, frame->bytes))
                    (void)record->AddressText();
        }
    }
    // Records straight from the bytes as well.
    for (int kind = 0; kind < 4; ++kind)
        (void)CopyDataRecord::Decode(
            kind, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
