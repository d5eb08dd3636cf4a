// Feeds arbitrary bytes to the stream XML reader in pieces of varying size, the way files are
// read block by block, with a handler that reads every name and value.
#include "public/XmlReader.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
volatile size_t g_sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes choose the piece sizes and whether the end is signalled.
    const uint32_t sizeSeed = data[0];
    const bool finalBlock = (data[1] & 1) != 0;
    const QByteArrayView document(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    size_t touched = 0;
    lk::XmlReader xml([&touched](const QString& name, const lk::XmlAttributes& attributes) {
        touched += size_t(name.size());
        for (const lk::XmlAttribute& a : attributes) {
            touched += size_t(a.name.size()) + size_t(a.value.size());
            if (!a.value.isEmpty())
                touched += a.value.back().unicode();
        }
    });

    xml.Reset();
    QByteArrayView rest = document;
    uint32_t state = sizeSeed * 2654435761u + 1;
    bool ok = true;
    do {
        state = state * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(rest.size(), 1 + (state >> 16) % 97);
        ok = xml.Feed(rest.first(piece), finalBlock && piece == rest.size());
        rest = rest.sliced(piece);
    } while (ok && !rest.isEmpty());

    // The whole input again as one buffer: same reader, fresh document.
    xml.ParseBuffer(document, finalBlock);
    g_sink = touched;
    return 0;
}
