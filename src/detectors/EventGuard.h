#pragma once
#include <QString>
#include <exception>

namespace lk {

// The outermost handler of one event of the detector windows and commands: a failure ends
// that event with a message box carrying its text (caption "入侵侦测系统"), never the
// program. Failures without a text only go to the debug log.
class EventGuard {
public:
    template <typename Work> static void Run(Work&& work) noexcept {
        try {
            work();
        } catch (const std::exception& e) {
            Report(e);
        } catch (...) {
            ReportUnknown();
        }
    }

private:
    static void Report(const std::exception& e) noexcept;
    static void ReportUnknown() noexcept;
};

} // namespace lk
