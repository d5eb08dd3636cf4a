// An alert's texts on their way to the archive, on arbitrary bytes: texts copied into shared
// blocks read back unchanged, each ending in a NUL.
#include "logging/ArchivedAlert.h"

#include <algorithm>
#include <cstdint>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

    // The input cut into four texts at the places its first bytes name.
    const QByteArrayView all(text);
    qsizetype cuts[3] = {};
    for (int i = 0; i < 3; ++i)
        cuts[i] = size > size_t(i) ? qsizetype(data[i]) % (all.size() + 1) : 0;
    std::sort(std::begin(cuts), std::end(cuts));
    const QByteArrayView parts[4] = {all.first(cuts[0]), all.sliced(cuts[0], cuts[1] - cuts[0]),
                                     all.sliced(cuts[1], cuts[2] - cuts[1]), all.sliced(cuts[2])};
    ArchivedAlert alerts[3];
    {
        ArchivedTextBlocks blocks;
        for (ArchivedAlert& a : alerts)
            blocks.SetTexts(a, parts[0], parts[1], parts[2], parts[3]);
    }
    for (const ArchivedAlert& a : alerts) {
        const QByteArray* texts[4] = {&a.event, &a.srcMac, &a.dstMac, &a.rawBase64};
        for (int i = 0; i < 4; ++i) {
            if (QByteArrayView(*texts[i]) != parts[i])
                __builtin_trap();
            if (texts[i]->constData()[texts[i]->size()] != '\0')
                __builtin_trap();
        }
    }
    return 0;
}
