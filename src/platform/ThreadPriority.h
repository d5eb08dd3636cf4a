#pragma once

namespace lk {

// Lets the calling thread give way to the program's other threads when the processor is
// contended (a background writer under the window's load); it still runs whenever there is
// room. False when the system refused.
bool YieldToOtherThreads();

} // namespace lk
