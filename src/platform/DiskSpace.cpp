/*
 * Asks QStorageInfo how many bytes are free on a path's volume; -1 for empty paths or unready
 * volumes.
 */
#include "platform/DiskSpace.h"

#include <QStorageInfo>

namespace lk {

qint64 FreeDiskBytes(const QString& path) {
    if (path.isEmpty())
        return -1;
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

} // namespace lk
