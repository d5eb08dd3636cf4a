// Feeds arbitrary bytes as a library fetched from a feed: what the check accepts has a version
// that the header reader takes whole and at least one rule.
#include "rulefeed/FeedManifest.h"
#include "rulefeed/LibraryCheck.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const rulefeed::LibraryCheck check = rulefeed::CheckLibrary(bytes);
    if (check.ok != check.error.isEmpty())
        std::abort();
    if (check.ok && (check.version.isEmpty() || check.version.size() > rulefeed::kMaxVersionChars ||
                     check.rules < 1))
        std::abort();
    // A version never sorts after itself.
    if (rulefeed::IsNewerVersion(check.version, check.version))
        std::abort();
    return 0;
}
