#pragma once
#include <QString>
#include <functional>

namespace lk {

// The "Debug Main" memo. The console does not open it in normal operation, so texts are
// discarded unless a sink is attached (the debug window, or a test).
class DebugLog {
public:
    using Sink = std::function<void(const QString&)>;
    static void Write(const QString& text);
    static void SetSink(Sink sink);
};

} // namespace lk
