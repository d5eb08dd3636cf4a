/*
 * Builds the bodies a simulated detector sends and the random models that feed them. LoadModel and
 * TrafficModel keep state that each Next call moves using the caller's generator, so the same seed
 * and call order give the same figures. The Reports functions turn samples and fixed fields into
 * "key:value\r\n" lines through the Lines builder. SessionRecord instead writes one XML-style
 * element with the payload in Base64. LocalWallSeconds supplies the time stamps.
 */
#include "detector-sim/Reports.h"

#include "common/Ipv4.h"
#include "public/Base64.h"

#include <QDateTime>
#include <algorithm>

namespace lk::tools {

namespace {
// "key:value\r\n" lines.
class Lines {
public:
    // Returns *this so calls chain; the value is appended as given, with nothing escaped.
    Lines& Add(const char* key, QByteArrayView value) {
        body_ += key;
        body_ += ':';
        body_ += value;
        body_ += "\r\n";
        return *this;
    }
    Lines& Add(const char* key, quint64 value) { return Add(key, QByteArray::number(value)); }
    // Moves the body out, so Take is the last call on a builder.
    QByteArray Take() { return std::move(body_); }

private:
    QByteArray body_;
};

// The draw falls in [lo, hi).
double Uniform(Rng& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}
} // namespace

// Adding the UTC offset makes local time read as UTC. At UTC+8 the result is 28800 above true
// epoch seconds, plus offsetSeconds, and is then cut to 32 bits.
quint32 LocalWallSeconds(qint64 offsetSeconds) {
    const QDateTime now = QDateTime::currentDateTime();
    return quint32(now.toSecsSinceEpoch() + now.offsetFromUtc() + offsetSeconds);
}

// Starting points: cpu 5–35 percent, memory 25–60 percent, free disk 4000–60000 MB.
LoadModel::LoadModel(Rng& rng)
    : cpu_(Uniform(rng, 5, 35)), memory_(Uniform(rng, 25, 60)), disk_(Uniform(rng, 4000, 60000)) {}

// Each call moves the stored walk. Cpu shifts by up to ±6 within [2, 80] and memory by ±2 within
// [15, 85]. Disk only shrinks, by up to 3 MB a call, never below 200.
LoadSample LoadModel::Next(Rng& rng, quint32 uptime) {
    cpu_ = std::clamp(cpu_ + Uniform(rng, -6, 6), 2.0, 80.0);
    memory_ = std::clamp(memory_ + Uniform(rng, -2, 2), 15.0, 85.0);
    disk_ = std::max(200.0, disk_ - Uniform(rng, 0, 3));
    LoadSample s;
    // About one call in twenty reports a spike of 85–99 without touching cpu_, so the walk resumes
    // where it was.
    const bool spike = Uniform(rng, 0, 1) < 0.05;
    s.cpu = quint32(spike ? Uniform(rng, 85, 99) : cpu_);
    s.memory = quint32(memory_);
    // The process count is drawn fresh each time, not walked.
    s.processes = quint32(Uniform(rng, 40, 160));
    s.diskMb = quint32(disk_);
    s.uptime = uptime;
    return s;
}

// The rate is multiplied by 0.8–1.25 and clamped to 50–20000 per second. Most counters accumulate
// in total_, but c[8] and c[19] are overwritten with current rates. Example: rate 800 over 5
// seconds gives 4000 packets, and tcp grows by 4000·0.78·(0.9–1.1), about 2808–3432.
TrafficSample TrafficModel::Next(Rng& rng, double seconds) {
    rate_ = std::clamp(rate_ * Uniform(rng, 0.8, 1.25), 50.0, 20000.0);
    const double packets = rate_ * seconds;
    // Shares of the packets: tcp, udp, icmp, igmp, arp, ipv6, ipx, other.
    static const double kShare[] = {0.78, 0.15, 0.02, 0.003, 0.03, 0.01, 0.0, 0.007};
    auto& c = total_.counters;
    const quint64 n = quint64(packets);
    c[0] += n;                  // all packets
    // The ±10% jitter means the protocol counters need not add up to c[0].
    for (int i = 0; i < 6; ++i) // tcp, udp, icmp, igmp, arp, ipv6
        c[size_t(1 + i)] += quint64(packets * kShare[i] * Uniform(rng, 0.9, 1.1));
    // kShare[6] is 0.0, so this counter stays at zero.
    c[7] += quint64(packets * kShare[6]); // ipx
    c[8] = quint64(rate_);                // packets per second
    c[9] += quint64(packets * kShare[7]); // other
    // Counters 10 to 18 each grow by up to 5% of the packets.
    for (size_t i = 10; i < 19; ++i)      // per-service and error counters
        c[i] += quint64(packets * Uniform(rng, 0.0, 0.05));
    // The current rate times a random factor of 300–900.
    c[19] = quint64(rate_ * Uniform(rng, 300, 900)); // bytes per second
    return total_;
}

namespace Reports {

QByteArray Status(const LoadSample& s) {
    return Lines()
        .Add("cpu", s.cpu)
        .Add("mem", s.memory)
        .Add("procs", s.processes)
        .Add("disk", s.diskMb)
        .Add("uptime", s.uptime)
        .Take();
}

QByteArray Traffic(const TrafficSample& s, QByteArrayView interface) {
    // The key order matches the counter indices TrafficModel::Next fills: 8 is pps, 9 other, 19
    // bps.
    static const char* kKeys[20] = {"packets", "tcp",  "udp",   "icmp",   "igmp",  "arp", "ipv6",
                                    "ipx",     "pps",  "other", "http",   "smtp",  "ftp", "dns",
                                    "telnet",  "pop3", "frags", "badsum", "drops", "bps"};
    Lines l;
    for (size_t i = 0; i < 20; ++i)
        l.Add(kKeys[i], s.counters[i]);
    // The fixed lines follow the twenty counters; "reserved" is written with an empty value so the
    // positions after it stay put.
    return l.Add("interface", interface)
        .Add("mode", "promiscuous")
        .Add("mtu", 1500)
        .Add("filter", "ip or arp or ip6")
        .Add("snaplen", 1514)
        .Add("reserved", "")
        .Take();
}

// level and code are widened to pick the numeric Add; a negative int would wrap to a large
// unsigned value.
QByteArray SystemLog(quint32 time, int level, int code, QByteArrayView source,
                     QByteArrayView text) {
    return Lines()
        .Add("time", time)
        .Add("level", quint64(level))
        .Add("code", quint64(code))
        .Add("source", source)
        .Add("reserved", "")
        .Add("msg", text)
        .Take();
}

QByteArray Info(int platform, quint32 masterConsole, QByteArrayView ruleVersion,
                QByteArrayView upgradeDate, QByteArrayView templateName) {
    return Lines()
        .Add("os", quint64(platform))
        .Add("master", masterConsole)
        .Add("rulever", ruleVersion)
        .Add("lastupdate", upgradeDate)
        .Add("modelname", templateName)
        .Take();
}

// The reason is always 0.
QByteArray StopNotice(quint32 address, int objectType, int platform) {
    return Lines()
        .Add("ip", address)
        .Add("obj", quint64(objectType))
        .Add("os", quint64(platform))
        .Add("reason", 0)
        .Take();
}

// len is the raw payload size while data holds its Base64, so the two differ. The %1–%7 markers
// are filled in order; numbers and dotted addresses are ASCII, so toLatin1 keeps them intact.
QByteArray SessionRecord(quint32 sequence, quint32 time, quint32 src, quint16 srcPort, quint32 dst,
                         quint16 dstPort, QByteArrayView payload) {
    return QStringLiteral("<session seq=\"%1\" time=\"%2\" src=\"%3:%4\" dst=\"%5:%6\" "
                          "len=\"%7\" data=\"")
               .arg(sequence)
               .arg(time)
               .arg(Dotted(src))
               .arg(srcPort)
               .arg(Dotted(dst))
               .arg(dstPort)
               .arg(payload.size())
               .toLatin1() +
           Base64Encode(payload) + "\"/>";
}

} // namespace Reports
} // namespace lk::tools
