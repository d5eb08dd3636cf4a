/*
 * Packs the four texts of each queued alert into a shared block, or gives them their own copies
 * when together they are too long.
 */
#include "logging/ArchivedAlert.h"

#include <cstring>

namespace lk {

void ArchivedTextBlocks::SetTexts(ArchivedAlert& alert, QByteArrayView event, QByteArrayView srcMac,
                                  QByteArrayView dstMac, QByteArrayView rawBase64) {
    // One NUL per text adds 4 bytes. An event of 100, two MACs of 17 and raw data of 400 need 538,
    // well under kLargestShared (8192).
    const qsizetype need = event.size() + srcMac.size() + dstMac.size() + rawBase64.size() + 4;
    if (need > kLargestShared) {
        alert.event = event.toByteArray();
        alert.srcMac = srcMac.toByteArray();
        alert.dstMac = dstMac.toByteArray();
        alert.rawBase64 = rawBase64.toByteArray();
        alert.textBlock.reset();
        return;
    }
    // Starts a new block when the current one lacks room. The old block lives on as long as alerts
    // still hold it.
    if (!block_ || kBlockSize - used_ < need) {
        block_ = std::make_shared_for_overwrite<char[]>(size_t(kBlockSize));
        used_ = 0;
    }
    alert.event = Put(event);
    alert.srcMac = Put(srcMac);
    alert.dstMac = Put(dstMac);
    alert.rawBase64 = Put(rawBase64);
    alert.textBlock = block_;
}

QByteArray ArchivedTextBlocks::Put(QByteArrayView text) {
    char* at = block_.get() + used_;
    if (!text.isEmpty())
        std::memcpy(at, text.data(), size_t(text.size()));
    at[text.size()] = '\0';
    used_ += text.size() + 1;
    // No copy is made: the result points into the block, with its NUL just past the end.
    return QByteArray::fromRawData(at, text.size());
}

} // namespace lk
