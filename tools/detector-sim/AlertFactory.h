#pragma once
#include "detector-sim/EventPool.h"
#include "detector-sim/Reports.h"

#include <QByteArray>

namespace lk::tools {

// Makes alert bodies for one detector: the event from the rule library, the rest (addresses,
// ports, MACs, repeat counts, response actions, captured payload) plausible for the event's
// service.
class AlertFactory {
public:
    static constexpr quint32 kShowOnConsole = 0x20000;
    static constexpr quint32 kBeep = 0x40;
    static constexpr quint32 kLogged = 0x1;
    static constexpr int kMaxRawBytes = 384; // its Base64 form stays below the value limit
    static constexpr int kMaxNameBytes = 250;

    explicit AlertFactory(quint32 detectorAddress) : detector_(detectorAddress) {}

    // The 16-line body of a network detector.
    QByteArray Network(const RuleEvent& event, Rng& rng, quint32 time) const;
    // The 9-line body of an intranet detector: event id, classification bits, time, host
    // address, host MAC (12 hex digits), response actions, repeat count, event name, reserved.
    QByteArray Intranet(const RuleEvent& event, Rng& rng, quint32 time) const;

    static quint16 ServicePort(quint32 groups, Rng& rng);

private:
    quint32 detector_;
};

} // namespace lk::tools
