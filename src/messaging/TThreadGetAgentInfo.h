#pragma once
#include <QThread>

namespace lk {

class TxDetectorLink;

// After a registration: waits, then broadcasts the detector-information request three times,
// one gap apart. Every step is skipped once termination has been asked for.
class TThreadGetAgentInfo : public QThread {
    Q_OBJECT
public:
    TThreadGetAgentInfo(TxDetectorLink& link, int firstDelayMs, int gapMs)
        : link_(link), firstDelayMs_(firstDelayMs), gapMs_(gapMs) {}

protected:
    void run() override;

private:
    bool Pause(int ms);
    TxDetectorLink& link_;
    int firstDelayMs_;
    int gapMs_;
};

} // namespace lk
