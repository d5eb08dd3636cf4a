/*
 * Creates one SimHost per distinct detector address and drives every host from one 20 ms QTimer,
 * passing each tick the measured elapsed time. Start has to be called after construction before
 * hosts connect and ticks begin.
 */
#include "detector-sim/DetectorFleet.h"

namespace lk::tools {

DetectorFleet::DetectorFleet(SimOptions options, std::shared_ptr<const EventPool> pool,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    quint32 index = 0;
    for (const DetectorConfig& config : options_.detectors) {
        SimHost* host = Host(config.address);
        if (!host) {
            // Each new host gets its own seed from the fleet seed and its creation order, so hosts
            // draw different random streams.
            host = new SimHost(config.address, config.platform, options_, pool,
                               options_.seed * 2654435761u + ++index, this);
            hosts_.push_back(host);
        }
        // An address and object type listed twice adds the detector only once.
        if (!host->Find(config.objectType))
            host->Add(config);
    }
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &DetectorFleet::Tick);
}

void DetectorFleet::Start() {
    for (SimHost* h : hosts_)
        h->Connect();
    clock_.start();
    lastMs_ = 0;
    timer_.start();
}

SimHost* DetectorFleet::Host(quint32 address) const {
    for (SimHost* h : hosts_)
        if (h->Address() == address)
            return h;
    return nullptr;
}

SimDetector* DetectorFleet::Detector(quint32 address, int objectType) const {
    SimHost* h = Host(address);
    return h ? h->Find(objectType) : nullptr;
}

int DetectorFleet::OnlineHosts() const {
    int n = 0;
    for (SimHost* h : hosts_)
        n += h->CurrentState() == SimHost::State::Online ? 1 : 0;
    return n;
}

void DetectorFleet::Tick() {
    const qint64 now = clock_.elapsed();
    // Seconds since the previous tick are measured rather than assumed to be kTickMs, so a late
    // timer gives hosts a larger step.
    const double elapsed = double(now - lastMs_) / 1000.0;
    lastMs_ = now;
    for (SimHost* h : hosts_)
        h->Tick(now, elapsed);
}

} // namespace lk::tools
