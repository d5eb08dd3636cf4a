#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace netecho {

// One line of ping's output, as far as the window cares.
struct PingEvent {
    enum class Kind {
        Reply,     // "64 bytes from A: icmp_seq=1 ttl=64 time=0.5 ms"
        NoReply,   // "no answer yet for icmp_seq=3"
        Error,     // "From A icmp_seq=1 Destination Host Unreachable"
        Totals,    // "2 packets transmitted, 2 received, 0% packet loss, time 1001ms"
        RoundTrip, // "rtt min/avg/max/mdev = 0.054/0.285/0.516/0.231 ms"
        Other,     // the header line, messages, anything else
    };
    Kind kind = Kind::Other;
    int sequence = -1;
    int ttl = -1;
    double timeMs = -1;
    int bytes = -1;
    bool duplicate = false;
    QString from;
    int transmitted = -1;
    int received = -1;
    double lossPercent = -1;
    double min = -1, avg = -1, max = -1;
    QString text; // the line as it came
};

// Cuts ping's output into lines and reads each. A line longer than kMaxLine is cut there.
class PingOutputParser {
public:
    static constexpr qsizetype kMaxLine = 1024;

    QList<PingEvent> Feed(QByteArrayView bytes);
    // The last line when the output ended without a line end.
    QList<PingEvent> Finish();

    static PingEvent ParseLine(const QString& line);

private:
    QByteArray pending_;
};

// Loss and round-trip figures at the end of a run: ping's own when its summary came, else
// counted from the replies (a run that was stopped).
struct PingSummary {
    int transmitted = 0;
    int received = 0;
    double lossPercent = 0;
    std::optional<double> min, avg, max;
    bool fromPing = false;

    QString Text() const;
};

class PingTally {
public:
    void Add(const PingEvent& event);
    PingSummary Summary() const;

private:
    int highestSequence_ = 0;
    int replies_ = 0;
    double sum_ = 0;
    std::optional<double> min_, max_;
    std::optional<PingEvent> totals_;
    std::optional<PingEvent> roundTrip_;
};

} // namespace netecho
