#pragma once
#include "detectors/DetectorKey.h"

namespace lk {

class DetectorCommands;
class DetectorConsole;

// What an intranet detector's new parameters need once it has accepted them: it is always
// stopped, left alone for about four seconds and started again, the start request repeated
// while it does not come up. Each step is a line of the open waiting box.
class IntranetRestart {
public:
    // The time limits, shorter in tests.
    struct Limits {
        static constexpr int kStartRepeats = 3;
        int stopLimitMs = 8000;           // the stop must show within this
        int pauseSleeps = 402;            // the pause before the start, in sleeps
        int sleepMs = 10;                 // one sleep, and the polling step
        int startRepeatMs = 4000;         // the start is sent again after this
        int startRepeats = kStartRepeats; // the start is given up at this repetition
    };

    IntranetRestart(DetectorCommands& commands, DetectorConsole& console, const Limits& limits);

    // True when the detector runs again; false after a time-out (the box says which) or when
    // the waiting box was closed meanwhile. The polls let every event through.
    bool Run(const DetectorKey& key);

private:
    DetectorCommands& commands_;
    DetectorConsole& console_;
    Limits limits_;
};

} // namespace lk
