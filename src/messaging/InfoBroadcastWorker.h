#pragma once
#include <QThread>

namespace lk {

class DetectorLink;

// After a registration: waits, then broadcasts the detector-information request three times,
// one gap apart. Every step is skipped once termination has been asked for.
class InfoBroadcastWorker : public QThread {
    Q_OBJECT
public:
    InfoBroadcastWorker(DetectorLink& link, int firstDelayMs, int gapMs)
        : link_(link), firstDelayMs_(firstDelayMs), gapMs_(gapMs) {}

protected:
    void run() override;

private:
    bool Pause(int ms);
    DetectorLink& link_;
    int firstDelayMs_;
    int gapMs_;
};

} // namespace lk
