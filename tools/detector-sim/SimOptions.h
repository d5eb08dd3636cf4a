#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace lk::tools {

// One simulated detector: its address (host number), object type and platform, and its own
// alert rate when it differs from the fleet's.
struct DetectorConfig {
    quint32 address = 0;
    int objectType = 1;
    int platform = 6;
    std::optional<double> alertsPerSecond;
};

// Faults for exercising the console's time-outs.
struct FaultOptions {
    double dropReplies = 0;           // fraction of replies never sent
    int delayRepliesMs = 0;           // every reply held back this long
    bool ignoreAnnouncements = false; // file announcements are never acknowledged
    double disconnectsPerMinute = 0;  // per host, at random moments
};

struct SimOptions {
    static constexpr quint16 kServicePort = 50003;

    QString serviceHost = QStringLiteral("127.0.0.1");
    quint16 servicePort = kServicePort;
    QList<DetectorConfig> detectors;
    QString rulesPath;
    QString sandboxRoot;
    quint32 seed = 1;
    double alertsPerSecond = 0.5;
    int statusIntervalMs = 3000;
    int trafficIntervalMs = 5000;
    int restartDelayMs = 5000;
    int reconnectDelayMs = 2000;
    int sessionLimitSeconds = 3600;
    std::optional<quint32> masterConsole; // default: the first console that talks to it
    QString ruleVersion;                  // default: the rule library's version
    FaultOptions faults;
};

// Builds the detector list from the command line's pieces.
class FleetConfig {
public:
    // "ADDRESS,TYPE,PLATFORM[,RATE]" (address dotted).
    static std::optional<DetectorConfig> ParseDetector(const QString& text, QString* why);
    // One config per line ("ADDRESS TYPE PLATFORM [RATE]"), '#' starts a comment.
    static std::optional<QList<DetectorConfig>> ParseScenario(const QString& text, QString* why);
    // A mixed fleet of `count` detectors from 10.10.0.1 up.
    static QList<DetectorConfig> Mixed(int count);
    // The object types a detector may have.
    static bool AllowedType(int objectType);
    static bool AllowedPlatform(int platform);
};

} // namespace lk::tools
