// Body splitting with every body shape the console reads.
#include "messaging/MessageTypes.h"
#include "messaging/ValueSplitter.h"

#include <cstdint>
#include <string>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first input byte picks one of these seven shapes, modulo 7.
    static const BodyShape shapes[] = {Body::Alert,     Body::IntranetAlert, Body::Status,
                                       Body::SystemLog, Body::Disconnected,  Body::Traffic,
                                       Body::Info};
    if (size == 0)
        return 0;
    const BodyShape shape = shapes[data[0] % 7];
    // The remaining bytes are copied so that Split gets a NUL-terminated text.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The splitter is reused across inputs, so each Split starts from whatever the previous input
    // left in it.
    static BodyValues values;
    try {
        values.Split(text.c_str(), shape.lines, size_t(shape.limit));
        unsigned sum = 0;
        for (int i = 0; i < shape.lines; ++i) {
            // No split value may reach the shape's limit.
            if (values[i].size() >= size_t(shape.limit))
                __builtin_trap();
            // Number is called on every line so its conversion runs over every value.
            sum += values.Number(i);
        }
        (void)sum;
    } catch (const std::exception&) {
    }
    return 0;
}
