/*
 * Hands each debug text to one replaceable process-wide sink under a single mutex, so writes and
 * sink swaps from different threads never overlap.
 */
#include "platform/DebugLog.h"

#include <QMutex>

namespace lk {

namespace {
QMutex g_mutex;
DebugLog::Sink& SinkSlot() {
    static DebugLog::Sink sink;
    return sink;
}
} // namespace

void DebugLog::Write(const QString& text) {
    QMutexLocker lock(&g_mutex);
    if (SinkSlot())
        SinkSlot()(text);
}

void DebugLog::SetSink(Sink sink) {
    QMutexLocker lock(&g_mutex);
    SinkSlot() = std::move(sink);
}

} // namespace lk
