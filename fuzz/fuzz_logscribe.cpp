// Hands arbitrary bytes to the session log writer's record checks: the fragment test and the
// escaped form, which must always come out as well-formed element text.
#include "ScribeText.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray record(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)scribe::IsWellFormedFragment(record);
    const QByteArray escaped = scribe::EscapeRecord(record);
    if (!scribe::IsWellFormedFragment("<w>" + escaped + "</w>"))
        std::abort();
    return 0;
}
