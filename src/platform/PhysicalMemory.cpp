/*
 * Reads total and free RAM with sysinfo and converts mem_unit blocks to KB; buffer memory counts
 * as free.
 */
#include "platform/PhysicalMemory.h"

#include <sys/sysinfo.h>

namespace lk {

PhysicalMemory PhysicalMemory::Read() {
    PhysicalMemory m;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        const qint64 unit = info.mem_unit ? qint64(info.mem_unit) : 1;
        m.totalKB = qint64(info.totalram) * unit / 1024;
        m.freeKB = qint64(info.freeram + info.bufferram) * unit / 1024;
    }
    return m;
}

} // namespace lk
