#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <random>

namespace lk::tools {

using Rng = std::mt19937;

// Seconds since 1970 of the detector's wall clock: local time counted as if it were UTC,
// moved by the offset the console's clock message set.
quint32 LocalWallSeconds(qint64 offsetSeconds = 0);

// Load figures of one status report.
struct LoadSample {
    quint32 cpu = 0;    // percent
    quint32 memory = 0; // percent
    quint32 processes = 0;
    quint32 diskMb = 0; // free space
    quint32 uptime = 0; // seconds
};

// A slow random walk with the odd spike, so the charts look like a working machine.
class LoadModel {
public:
    explicit LoadModel(Rng& rng);
    LoadSample Next(Rng& rng, quint32 uptime);

private:
    double cpu_, memory_, disk_;
};

// Cumulative packet counters of one traffic report, by protocol.
struct TrafficSample {
    std::array<quint64, 20> counters{}; // body lines 0..19
};

class TrafficModel {
public:
    // Counts `seconds` of traffic at a rate that drifts from report to report.
    TrafficSample Next(Rng& rng, double seconds);

private:
    TrafficSample total_;
    double rate_ = 800;
};

// The bodies the detector sends; keys are informative, the console reads values by position.
namespace Reports {
QByteArray Status(const LoadSample& s);
QByteArray Traffic(const TrafficSample& s, QByteArrayView interface);
QByteArray SystemLog(quint32 time, int level, int code, QByteArrayView source, QByteArrayView text);
QByteArray Info(int platform, quint32 masterConsole, QByteArrayView ruleVersion,
                QByteArrayView upgradeDate, QByteArrayView templateName);
QByteArray StopNotice(quint32 address, int objectType, int platform);
QByteArray SessionRecord(quint32 sequence, quint32 time, quint32 src, quint16 srcPort, quint32 dst,
                         quint16 dstPort, QByteArrayView payload);
} // namespace Reports

} // namespace lk::tools
