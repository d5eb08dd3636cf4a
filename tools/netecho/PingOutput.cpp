/*
 * Turns the text of ping's output into typed events and keeps the figures for a run's summary.
 * PingOutputParser buffers raw bytes into lines and matches each line against a fixed set of
 * shapes. PingTally takes the resulting events one at a time. At the end it prefers ping's own
 * totals and round-trip line, and falls back to counts made from the replies when they never came,
 * as when a run is stopped. PingSummary formats those figures as the text shown to the operator.
 */
#include "netecho/PingOutput.h"

#include <QRegularExpression>
#include <cmath>

namespace netecho {

namespace {

// Returns -1 when the group is absent or not a number, the same value PingEvent uses for unset
// fields; an optional group that took no part captures an empty string, which fails the
// conversion.
int IntOf(const QRegularExpressionMatch& m, const char* name) {
    bool ok = false;
    const int n = m.captured(QLatin1String(name)).toInt(&ok);
    return ok ? n : -1;
}

// Same -1 rule as IntOf, for times and percentages.
double RealOf(const QRegularExpressionMatch& m, const char* name) {
    bool ok = false;
    const double d = m.captured(QLatin1String(name)).toDouble(&ok);
    return ok ? d : -1;
}

} // namespace

PingEvent PingOutputParser::ParseLine(const QString& line) {
    // The patterns are tried in order and the first match decides the kind; a line matching none
    // stays Other with only its text set. The ttl, time and duplicate parts of a reply are
    // optional, so a reply without a time keeps timeMs at -1.
    static const QRegularExpression reply(QStringLiteral(
        R"(^(?<bytes>\d+) bytes from (?<from>.+?): icmp_seq=(?<seq>\d+)(?: ttl=(?<ttl>\d+))?(?: time=(?<time>[\d.]+) ms)?(?<dup> \(DUP!\))?)"));
    static const QRegularExpression noReply(
        QStringLiteral(R"(^no answer yet for icmp_seq=(?<seq>\d+)\s*$)"));
    static const QRegularExpression error(
        QStringLiteral(R"(^From (?<from>\S+)(?: \([^)]*\))? icmp_seq=(?<seq>\d+) (?<what>.+)$)"));
    // Extra fields between "received," and the loss, such as duplicate or error counts, are passed
    // over by the lazy gap.
    static const QRegularExpression totals(QStringLiteral(
        R"(^(?<sent>\d+) packets transmitted, (?<got>\d+) (?:packets )?received,.*?(?<loss>[\d.]+)% packet loss)"));
    // Accepts both the rtt and round-trip prefixes, and an optional fourth figure after max that
    // is not kept.
    static const QRegularExpression rtt(QStringLiteral(
        R"(^(?:rtt|round-trip) min/avg/max(?:/\w+)? = (?<min>[\d.]+)/(?<avg>[\d.]+)/(?<max>[\d.]+))"));

    PingEvent e;
    e.text = line;
    if (const auto m = reply.match(line); m.hasMatch()) {
        e.kind = PingEvent::Kind::Reply;
        e.bytes = IntOf(m, "bytes");
        e.from = m.captured(QStringLiteral("from"));
        e.sequence = IntOf(m, "seq");
        e.ttl = IntOf(m, "ttl");
        e.timeMs = RealOf(m, "time");
        // hasCaptured tells whether the optional duplicate marker took part in the match.
        e.duplicate = m.hasCaptured(QStringLiteral("dup"));
    } else if (const auto m = noReply.match(line); m.hasMatch()) {
        e.kind = PingEvent::Kind::NoReply;
        e.sequence = IntOf(m, "seq");
    } else if (const auto m = error.match(line); m.hasMatch()) {
        e.kind = PingEvent::Kind::Error;
        e.from = m.captured(QStringLiteral("from"));
        e.sequence = IntOf(m, "seq");
    } else if (const auto m = totals.match(line); m.hasMatch()) {
        e.kind = PingEvent::Kind::Totals;
        e.transmitted = IntOf(m, "sent");
        e.received = IntOf(m, "got");
        e.lossPercent = RealOf(m, "loss");
    } else if (const auto m = rtt.match(line); m.hasMatch()) {
        e.kind = PingEvent::Kind::RoundTrip;
        e.min = RealOf(m, "min");
        e.avg = RealOf(m, "avg");
        e.max = RealOf(m, "max");
    }
    return e;
}

QList<PingEvent> PingOutputParser::Feed(QByteArrayView bytes) {
    QList<PingEvent> events;
    // Bytes before a line end collect in pending_ across calls, so a line split over two reads is
    // parsed once it is complete; a trailing carriage return is removed by trimmed().
    for (const char c : bytes) {
        if (c == '\n') {
            events.append(ParseLine(QString::fromLocal8Bit(pending_).trimmed()));
            pending_.clear();
            continue;
        }
        // Past kMaxLine bytes the rest of the line is dropped, but the line still ends only at the
        // next newline.
        if (pending_.size() < kMaxLine)
            pending_ += c;
    }
    // Blank lines carry nothing.
    events.removeIf([](const PingEvent& e) { return e.text.isEmpty(); });
    return events;
}

QList<PingEvent> PingOutputParser::Finish() {
    QList<PingEvent> events;
    // Whitespace-only leftovers give no event, just as Feed drops blank lines.
    if (!pending_.trimmed().isEmpty())
        events.append(ParseLine(QString::fromLocal8Bit(pending_).trimmed()));
    pending_.clear();
    return events;
}

void PingTally::Add(const PingEvent& e) {
    switch (e.kind) {
    case PingEvent::Kind::Reply:
        // Duplicates still raise the highest sequence but are neither counted as replies nor
        // timed.
        highestSequence_ = std::max(highestSequence_, e.sequence);
        if (e.duplicate)
            break;
        ++replies_;
        // A reply without a time counts as received but leaves sum, min and max untouched.
        if (e.timeMs >= 0) {
            sum_ += e.timeMs;
            // value_or seeds min and max with the first time; times 0.5 then 0.3 give min 0.3 and
            // max 0.5.
            min_ = std::min(min_.value_or(e.timeMs), e.timeMs);
            max_ = std::max(max_.value_or(e.timeMs), e.timeMs);
        }
        break;
    case PingEvent::Kind::NoReply:
    case PingEvent::Kind::Error:
        highestSequence_ = std::max(highestSequence_, e.sequence);
        break;
    // A later totals or round-trip line replaces an earlier one.
    case PingEvent::Kind::Totals:
        totals_ = e;
        break;
    case PingEvent::Kind::RoundTrip:
        roundTrip_ = e;
        break;
    case PingEvent::Kind::Other:
        break;
    }
}

PingSummary PingTally::Summary() const {
    PingSummary s;
    // Ping's own totals win whenever they came. Its round-trip figures are used only if that line
    // came too; otherwise min, avg and max stay empty.
    if (totals_) {
        s.fromPing = true;
        s.transmitted = totals_->transmitted;
        s.received = totals_->received;
        s.lossPercent = totals_->lossPercent;
        if (roundTrip_) {
            s.min = roundTrip_->min;
            s.avg = roundTrip_->avg;
            s.max = roundTrip_->max;
        }
        return s;
    }
    // Without totals, the highest sequence seen stands for the packets sent. Replies to 1, 2 and 3
    // plus a missing reply for 4 give 4 sent, 3 received and 25 percent loss.
    s.transmitted = std::max(highestSequence_, replies_);
    s.received = replies_;
    // A run with nothing seen gives 0 sent and 0 percent instead of dividing by zero.
    s.lossPercent = s.transmitted > 0 ? 100.0 * (s.transmitted - s.received) / s.transmitted : 0.0;
    // min_ is set only after a timed reply, so replies_ is at least 1 in the division below.
    if (min_) {
        s.min = min_;
        s.max = max_;
        s.avg = sum_ / replies_;
    }
    return s;
}

QString PingSummary::Text() const {
    QString text =
        QStringLiteral("已发送 %1，已接收 %2，丢失 %3%")
            .arg(transmitted)
            .arg(received)
            .arg(QString::number(lossPercent, 'f', std::trunc(lossPercent) == lossPercent ? 0 : 1));
    // The round-trip part appears only when all three figures are known.
    if (min && avg && max)
        text += QStringLiteral("；往返时间 最短/平均/最长 = %1/%2/%3 ms")
                    .arg(*min, 0, 'f', 3)
                    .arg(*avg, 0, 'f', 3)
                    .arg(*max, 0, 'f', 3);
    return text;
}

} // namespace netecho
