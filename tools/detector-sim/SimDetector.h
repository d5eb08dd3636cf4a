#pragma once
#include "common/Frame.h"
#include "detector-sim/AlertFactory.h"
#include "detector-sim/DetectorHost.h"
#include "detector-sim/EventPool.h"
#include "detector-sim/ParameterSet.h"
#include "detector-sim/Reports.h"
#include "detector-sim/SimOptions.h"

#include <QByteArray>
#include <QSet>

#include <deque>
#include <memory>

namespace lk::tools {

class SimDetector;

// Where a detector's messages go: its host's connection to the message service.
class DetectorOutput {
public:
    virtual ~DetectorOutput() = default;
    // An unsolicited report (status, traffic, log, alert, stop notice, session data).
    virtual void Report(const SimDetector& from, quint32 type, const QByteArray& body) = 0;
    // A reply to a console's request (subject to the host's fault injection).
    virtual void Reply(const SimDetector& from, const TOIHeader& request, quint32 type,
                       const QByteArray& body = {}) = 0;
};

// One detector program: its reports while it runs, and its answers to the requests addressed
// to its own object type. A stopped detector is silent.
class SimDetector {
public:
    static constexpr size_t kCachedLogEntries = 100;
    static constexpr int kSessionRecordMs = 1000;

    SimDetector(const DetectorConfig& config, const SimOptions& options,
                std::shared_ptr<const EventPool> pool, const Sandbox& sandbox,
                DetectorOutput& output, quint32 seed);

    const DetectorConfig& Config() const { return config_; }
    quint32 Address() const { return config_.address; }
    int ObjectType() const { return config_.objectType; }
    bool Running() const { return running_; }
    bool Recording() const { return sessionActive_; }
    qint64 ClockOffset() const { return clockOffset_; }
    const QByteArray& RuleVersion() const { return ruleVersion_; }
    const ParameterSet& Parameters() const { return parameters_; }
    quint32 MasterConsole() const;

    // Starts the program (after a start command or when its host comes up).
    void Start(const QString& reason);
    // Stops it: a log entry and the stop notice, then silence.
    void Stop();
    // The host went away: no notice (the message service sends it), just silence.
    void Halt() {
        running_ = false;
        sessionActive_ = false;
    }
    // Remembers a console that talks to it; the first is the default main console.
    void NoteConsole(quint32 address);

    // A request for this detector (addressed to its object type, or broadcast).
    void Handle(const Frame& frame);
    // Periodic work; `nowMs` from a steady clock.
    void Tick(qint64 nowMs, double elapsedSeconds);
    // Sends the cached system log entries the asking console has not had: those logged while
    // the detector was silent or before the console first talked to it. Each goes out once.
    void ReplayLogs(quint32 console);
    // A system log entry of this detector (sent while running, always cached).
    void Log(const QString& text, int level = 1);

private:
    void ReloadRules();
    void InstallUploadedRules();
    void SetParameters(const Frame& frame);
    void Session(const Frame& frame);
    void SendStatus();
    void SendAlert();
    quint32 Now() const { return LocalWallSeconds(clockOffset_); }

    DetectorConfig config_;
    const SimOptions& options_;
    std::shared_ptr<const EventPool> pool_;
    const Sandbox& sandbox_;
    DetectorOutput& out_;
    Rng rng_;
    AlertFactory alerts_;
    LoadModel load_;
    TrafficModel traffic_;
    ParameterSet parameters_;

    bool running_ = false;
    qint64 clockOffset_ = 0;
    std::optional<quint32> console_;
    QByteArray ruleVersion_;
    QByteArray upgradeDate_;
    QByteArray templateName_;
    struct CachedLog {
        QByteArray body;
        QSet<quint32> deliveredTo; // the consoles known to have had it
    };
    std::deque<CachedLog> logCache_;
    QSet<quint32> consoles_; // the consoles that have talked to it

    qint64 startedMs_ = -1;
    qint64 nextStatusMs_ = 0;
    qint64 nextTrafficMs_ = 0;
    double alertCredit_ = 0;

    bool sessionActive_ = false;
    qint64 sessionEndMs_ = 0;
    qint64 nextSessionMs_ = 0;
    quint32 sessionSequence_ = 0;
    quint32 sessionSrc_ = 0, sessionDst_ = 0;
    quint16 sessionSrcPort_ = 0, sessionDstPort_ = 0;
    qint64 lastNowMs_ = 0;
};

} // namespace lk::tools
