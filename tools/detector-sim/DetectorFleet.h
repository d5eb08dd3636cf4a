#pragma once
#include "detector-sim/EventPool.h"
#include "detector-sim/SimHost.h"
#include "detector-sim/SimOptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace lk::tools {

// The simulated fleet: one host per address, each with its detectors, driven by one timer.
class DetectorFleet : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 20;

    DetectorFleet(SimOptions options, std::shared_ptr<const EventPool> pool,
                  QObject* parent = nullptr);

    // Connects every host and starts the reports.
    void Start();

    const SimOptions& Options() const { return options_; }
    const std::vector<SimHost*>& Hosts() const { return hosts_; }
    SimHost* Host(quint32 address) const;
    SimDetector* Detector(quint32 address, int objectType) const;
    int OnlineHosts() const;

private:
    void Tick();

    SimOptions options_;
    std::vector<SimHost*> hosts_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastMs_ = 0;
};

} // namespace lk::tools
