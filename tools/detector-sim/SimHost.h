#pragma once
#include "common/Frame.h"
#include "common/PeerLink.h"
#include "detector-sim/DetectorHost.h"
#include "detector-sim/FileReceiver.h"
#include "detector-sim/SimDetector.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace lk::tools {

// One detector host: its connection to the message service (on which it registers each of its
// detectors), the host channel's commands (start, commands, restart and shut-down, log
// synchronisation, file transfer), its sandbox folder, and the faults it is told to inject.
class SimHost : public QObject, private DetectorOutput {
    Q_OBJECT
public:
    enum class State { Offline, Registering, Online, Restarting, Down };

    // `platform` decides how the host's paths map into its sandbox folder.
    SimHost(quint32 address, int platform, const SimOptions& options,
            std::shared_ptr<const EventPool> pool, quint32 seed, QObject* parent = nullptr);
    ~SimHost() override;

    SimDetector& Add(const DetectorConfig& config);
    // Connects (and keeps reconnecting) to the message service.
    void Connect();
    void Tick(qint64 nowMs, double elapsedSeconds);

    quint32 Address() const { return address_; }
    State CurrentState() const { return state_; }
    const Sandbox& HostSandbox() const { return sandbox_; }
    SimDetector* Find(int objectType) const;
    std::vector<SimDetector*> Detectors() const;

private:
    void Attach(QTcpSocket* socket);
    void OnFrame(const Frame& frame);
    void OnClosed();
    void Reconnect(int delayMs);
    void HandleHostRequest(const Frame& frame);
    void StartByTarget(const Frame& frame);
    void RunCommand(const Frame& frame);
    void Transfer(const Frame& frame);
    void GoOffline(State next, const QString& why);
    void WriteInitialRuleFile();
    // The detector that speaks for the host channel (its log entries and replies).
    SimDetector& Speaker() const { return *detectors_.front(); }

    void Report(const SimDetector& from, quint32 type, const QByteArray& body) override;
    void Reply(const SimDetector& from, const TOIHeader& request, quint32 type,
               const QByteArray& body = {}) override;
    void Send(const QByteArray& frame);

    quint32 address_;
    const SimOptions& options_;
    std::shared_ptr<const EventPool> pool_;
    Rng rng_;
    quint32 seed_;
    Sandbox sandbox_;
    FileReceiver receiver_;
    std::vector<std::unique_ptr<SimDetector>> detectors_;
    QPointer<PeerLink> link_;
    State state_ = State::Offline;
    QHash<quint32, int> pendingRegistrations_; // msgid -> object type
    QList<int> accepted_;                      // object types registered so far
    quint32 counter_ = 0;
    FrameEncoder encoder_;
    quint64 linkIds_ = 0;
    bool bootPending_ = true; // the detectors start once registered (first run, restart)
    bool reconnectScheduled_ = false;
};

} // namespace lk::tools
