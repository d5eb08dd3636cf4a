// The ARP query's reader of iproute2's JSON neighbour table: every entry it keeps has an
// address the look-up can find again.
#include "nbrlook/NeighbourTable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView json(reinterpret_cast<const char*>(data), qsizetype(size));
    const nbrlook::NeighbourParse parse = nbrlook::ParseNeighbourJson(json);
    for (const nbrlook::Neighbour& n : parse.entries) {
        const std::optional<QHostAddress> address = nbrlook::ParseTypedAddress(n.address);
        if (!address || nbrlook::FindNeighbour(parse.entries, *address) < 0)
            std::abort();
    }
    (void)nbrlook::RowsAsText(parse.entries);
    return 0;
}
