// Feeds arbitrary bytes to the feed server's request reader and to the Range and Content-Range
// readers: a path taken must name a plain file of the feed's folder, a range must be in order.
#include "rulefeed/FeedHttp.h"
#include "rulefeed/FeedManifest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto head = rulefeed::ParseRequestHead(bytes)) {
        if (head->validPath && !head->fileName.isEmpty() &&
            !rulefeed::IsFeedFileName(head->fileName))
            std::abort();
        if (!head->validPath && !head->fileName.isEmpty())
            std::abort();
    }
    if (const auto range = rulefeed::ParseRange(bytes))
        if (range->first < 0 || (range->last >= 0 && range->last < range->first))
            std::abort();
    if (const auto range = rulefeed::ParseContentRange(bytes))
        if (range->first < 0 || range->last < range->first ||
            (range->total >= 0 && range->last >= range->total))
            std::abort();
    return 0;
}
