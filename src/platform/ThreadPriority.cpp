#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lk {

namespace {
// How far the thread steps back: its share against a thread at the normal level is about a
// tenth (the scheduler's weights), never nothing.
constexpr int kNiceness = 10;
} // namespace

bool YieldToOtherThreads() {
    // On Linux a thread has its own niceness, set through its thread id.
    const pid_t thread = pid_t(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, id_t(thread), kNiceness) == 0;
}

} // namespace lk
