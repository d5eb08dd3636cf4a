#pragma once
#include <QString>
#include <QtGlobal>

namespace lk {

// Bytes free for this user on the file system that holds `path`; -1 when that cannot be
// told (no such path, file system not ready).
qint64 FreeDiskBytes(const QString& path);

} // namespace lk
