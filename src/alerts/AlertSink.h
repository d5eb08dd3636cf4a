#pragma once
#include "alerts/AlertRecord.h"

namespace lk {

// Where every decoded alert goes besides the window (the archive): also while the window is
// locked, also when an event filter hides it, also when it is not shown at all.
class AlertSink {
public:
    virtual ~AlertSink() = default;
    // `objectType` is the sender's object type; `filtered` tells that an event filter hides
    // the alert. The record's texts are valid only during the call: a sink copies what it keeps.
    virtual void Receive(const AlertRecord& record, const AlertOrigin& origin, int objectType,
                         bool filtered) = 0;
};

} // namespace lk
