// Random bytes in random-sized reads through the frame scanner, then every delivered message
// through the header decoder and the message map, as the link does.
#include "messaging/FrameScanner.h"
#include "messaging/MessageCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MessageCodec codec;
    size_t handled = 0;
    codec.RegisterHandler({1, [&](const TOIHeader* h, int) {
                               handled += h->size;
                               return 0;
                           }});
    FrameScanner scanner([&](const char* message, size_t length) {
        if (length > FrameScanner::kMessageBytes)
            __builtin_trap();
        try {
            codec.SetText(message);
            codec.DecodeHeader();
            codec.Dispatch();
        } catch (const std::exception&) {
        }
    });
    // The first bytes choose the read sizes.
    size_t pos = 0;
    unsigned seed = size ? data[0] : 0;
    while (pos < size) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 1 + (seed >> 8) % 4096;
        n = std::min({n, size - pos, scanner.FreeSpace()});
        std::memcpy(scanner.WritePosition(), data + pos, n);
        scanner.Commit(n);
        pos += n;
        if (scanner.Held() > FrameScanner::kMessageBytes)
            __builtin_trap(); // more held than a message can need
    }
    return 0;
}
