/*
 * Runs three detector-information broadcasts on its own thread, the first after the first delay
 * and the rest one gap apart: 5000 and 1000 ms send at about 5, 6 and 7 s.
 */
#include "messaging/InfoBroadcastWorker.h"

#include "messaging/MessageTypes.h"
#include "messaging/DetectorLink.h"

#include <QDeadlineTimer>

namespace lk {

bool InfoBroadcastWorker::Pause(int ms) {
    QDeadlineTimer until(ms);
    // Slices of 1 to 20 ms let an interruption end the wait quickly.
    while (!isInterruptionRequested() && !until.hasExpired())
        msleep(std::min<qint64>(20, std::max<qint64>(1, until.remainingTime())));
    return !isInterruptionRequested();
}

void InfoBroadcastWorker::run() {
    if (Pause(firstDelayMs_))
        link_.SendRequest(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo, nullptr);
    for (int i = 0; i < 2; ++i)
        if (Pause(gapMs_))
            link_.SendRequest(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo, nullptr);
    link_.infoWorkerRunning = false;
}

} // namespace lk
