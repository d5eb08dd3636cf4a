#include "detectors/params/AgentConfigElement.h"

#include "public/GbkText.h"

#include <cstring>

namespace lk {

void AgentConfigElement::Put(char* field, qsizetype room, QByteArrayView text) {
    // Text stops at its first NUL, as the field would read it back.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text = text.first(nul);
    const qsizetype n = GbkPrefixLength(text, room - 1);
    std::memset(field, 0, size_t(room));
    std::memcpy(field, text.data(), size_t(n));
}

} // namespace lk
