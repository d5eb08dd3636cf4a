// SetText / DecodeHeader / Dispatch on arbitrary text, as one message copy.
#include "messaging/MessageCodec.h"

#include <cstdint>
#include <string>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and reused for every input, with handlers for types 1, 2, 5, 6 and 3856, each
    // returning the low bit of msgid.
    static MessageCodec codec = [] {
        MessageCodec c;
        for (quint32 t : {1u, 2u, 5u, 6u, 3856u})
            c.RegisterHandler({t, [](const TOIHeader* h, int) { return int(h->msgid & 1); }});
        return c;
    }();
    // c_str() supplies the terminating zero that the const char* text needs.
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        codec.SetText(text.c_str());
        codec.DecodeHeader();
        codec.Dispatch();
    } catch (const std::exception&) {
    }
    return 0;
}
