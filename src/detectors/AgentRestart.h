#pragma once
#include "detectors/DetectorKey.h"

#include <QString>
#include <vector>

namespace lk {

enum class WaitingIcon;

class DetectorCommands;
class DetectorConsole;

// What a network detector's new parameters need once the detector has accepted them: a new
// filter time restarts that detector, a new main console restarts every running detector at
// its address. Each step is a line of the open waiting box; the waits look at the detector
// table from the event loop, so status reports keep updating it meanwhile.
class AgentRestart {
public:
    AgentRestart(DetectorCommands& commands, DetectorConsole& console);

    // True when the sequence ran to its end; false after a time-out (the box says which).
    bool Run(const DetectorKey& key, bool filterTimeChanged, bool masterChanged);

private:
    bool StopAndWait(const DetectorKey& key);
    bool StartAndWait(const DetectorKey& key, const QString& timeoutText);
    bool WaitUntil(const DetectorKey& key, bool running);
    bool ShowsDisconnected(const DetectorKey& key) const;
    void Line(const QString& text, WaitingIcon icon);
    bool Fail(const QString& text);

    DetectorCommands& commands_;
    DetectorConsole& console_;
};

} // namespace lk
