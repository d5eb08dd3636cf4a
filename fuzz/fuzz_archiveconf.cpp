// The archive settings reader on arbitrary bytes: every result lies within the settings'
// ranges, and a problem list never outgrows the lines read.
#include "logging/ArchiveConf.h"

#include <cstdint>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList problems;
    const ArchiveSettings s = ArchiveConf::Parse(QByteArrayView(data, qsizetype(size)), &problems);
    if (s.retentionDays < 0 || s.retentionDays > ArchiveSettings::kMaxRetentionDays)
        __builtin_trap();
    if (s.queueLimit < ArchiveSettings::kMinQueueLimit ||
        s.queueLimit > ArchiveSettings::kMaxQueueLimit)
        __builtin_trap();
    if (problems.size() > qsizetype(size) + 1)
        __builtin_trap();
    return 0;
}
