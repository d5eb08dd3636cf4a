// Feeds arbitrary bytes as rules.json: an announcement that reads must stay within its limits
// and read back the same from what a publisher would write of it.
#include "rulefeed/FeedManifest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<rulefeed::FeedManifest> m = rulefeed::ParseFeedManifest(bytes, &error);
    if (!m) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (m->version.isEmpty() || m->version.size() > rulefeed::kMaxVersionChars ||
        !rulefeed::IsFeedFileName(m->file) || m->sha256.size() != 64 || m->size < 1 ||
        m->size > rulefeed::kMaxLibraryBytes || !m->published.isValid())
        std::abort();
    if (rulefeed::ParseFeedManifest(rulefeed::FeedManifestBytes(*m)) != m)
        std::abort();
    return 0;
}
