#pragma once
#include <QtGlobal>

namespace lk {

// Milliseconds since an arbitrary fixed point (system start), wrapping at 2^32 like the
// tick counter the message numbering and activity stamps were designed around.
quint32 TickCount();

} // namespace lk
