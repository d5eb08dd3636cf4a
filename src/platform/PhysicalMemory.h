#pragma once
#include <QtGlobal>

namespace lk {

// Total and available physical memory of this machine in KB; -1 when unknown.
struct PhysicalMemory {
    qint64 totalKB = -1;
    qint64 freeKB = -1;
    static PhysicalMemory Read();
};

} // namespace lk
