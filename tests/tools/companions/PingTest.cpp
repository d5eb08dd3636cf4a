// The ping tool's logic: the target check, the argument list, ping's output as captured, the
// figures at the end, and one real ping of this machine.
#include "CompanionTestApp.h"
#include "QtTestSupport.h"
#include "netecho/PingCommand.h"
#include "netecho/PingOutput.h"
#include "netecho/PingSession.h"

#include <gtest/gtest.h>

using namespace netecho;

namespace {

// Leading dashes, spaces, shell characters, empty labels and labels that end in a dash are
// refused, and so are partial or out-of-range dotted numbers such as 10.1 and 1.2.3.256. A
// trailing dot is kept, and the Chinese name comes back in its xn-- form.
TEST(PingTargetTest, AddressesAndHostNamesOnly) {
    struct Case {
        const char* typed;
        const char* address;  // set: taken as this address
        const char* hostName; // set: taken as a name; both null: refused
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", nullptr},
        {" 10.1.2.3 ", "10.1.2.3", nullptr},
        {"::1", "::1", nullptr},
        {"fe80::1%eth0", "fe80::1%eth0", nullptr},
        {"localhost", nullptr, "localhost"},
        {"db-1.example.com.", nullptr, "db-1.example.com."},
        {"例子.测试", nullptr, "xn--fsqu00a.xn--0zwm56d"},
        {"", nullptr, nullptr},
        {"-c", nullptr, nullptr},
        {"--help", nullptr, nullptr},
        {"10.1", nullptr, nullptr},
        {"1.2.3.256", nullptr, nullptr},
        {"host name", nullptr, nullptr},
        {"a;reboot", nullptr, nullptr},
        {"$(id)", nullptr, nullptr},
        {"-host.example", nullptr, nullptr},
        {"host-.example", nullptr, nullptr},
        {"a..b", nullptr, nullptr},
        {":::", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto checked = PingTarget::Check(QString::fromUtf8(c.typed));
        // Check returns a variant; get_if gives null when it holds the refusal instead of a
        // PingTarget.
        const auto* target = std::get_if<PingTarget>(&checked);
        if (!c.address && !c.hostName) {
            EXPECT_EQ(target, nullptr) << c.typed;
            continue;
        }
        ASSERT_NE(target, nullptr) << c.typed;
        if (c.address) {
            ASSERT_TRUE(target->address.has_value()) << c.typed;
            EXPECT_EQ(target->address->toString(), QString::fromLatin1(c.address));
        } else {
            EXPECT_FALSE(target->address.has_value()) << c.typed;
            EXPECT_EQ(target->hostName, QString::fromLatin1(c.hostName));
        }
    }
}

TEST(PingArgumentsTest, ListsAndLimits) {
    PingOptions o;
    // The defaults give 4 echoes 1 second apart, 56 bytes and a 2-second wait. The list begins
    // with -n -O and the family flag, and -- comes right before the target so the target cannot be
    // read as an option.
    EXPECT_EQ(PingArguments(QHostAddress(QStringLiteral("10.0.0.1")), o),
              (QStringList{"-n", "-O", "-4", "-c", "4", "-i", "1.000", "-s", "56", "-W", "2", "--",
                           "10.0.0.1"}));
    // A count of 0 drops -c entirely, as the second list shows. The interval is written in seconds
    // with three decimals, so 250 ms becomes 0.250.
    o.count = 0;
    o.intervalMs = 250;
    o.size = 1400;
    o.timeoutSec = 5;
    EXPECT_EQ(PingArguments(QHostAddress(QStringLiteral("2001:db8::1")), o),
              (QStringList{"-n", "-O", "-6", "-i", "0.250", "-s", "1400", "-W", "5", "--",
                           "2001:db8::1"}));

    // A pointer to member lets one table set each field in turn on default options. Check returns
    // a value only when something is refused. Rejected: count -1 and 100001, interval 199 and
    // 60001, size 65508, timeout 0 and 61. Accepted: count 0, interval 200, size 0 and 65507,
    // timeout 60.
    struct Case {
        int PingOptions::*field;
        int value;
        bool ok;
    };
    const Case cases[] = {
        {&PingOptions::count, 0, true},         {&PingOptions::count, -1, false},
        {&PingOptions::count, 100001, false},   {&PingOptions::intervalMs, 200, true},
        {&PingOptions::intervalMs, 199, false}, {&PingOptions::intervalMs, 60001, false},
        {&PingOptions::size, 0, true},          {&PingOptions::size, 65507, true},
        {&PingOptions::size, 65508, false},     {&PingOptions::timeoutSec, 0, false},
        {&PingOptions::timeoutSec, 61, false},  {&PingOptions::timeoutSec, 60, true},
    };
    for (const Case& c : cases) {
        PingOptions options;
        options.*c.field = c.value;
        EXPECT_EQ(!options.Check().has_value(), c.ok) << c.value;
    }
}

// iputils ping 20221126 with -n -O, LC_ALL=C.
const char* const kCaptured =
    "PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data.\n"
    "64 bytes from 10.0.0.1: icmp_seq=1 ttl=63 time=0.512 ms\n"
    "no answer yet for icmp_seq=2\n"
    "64 bytes from 10.0.0.1: icmp_seq=3 ttl=63 time=1.50 ms\n"
    "64 bytes from 10.0.0.1: icmp_seq=3 ttl=63 time=1.61 ms (DUP!)\n"
    "From 10.0.0.254 icmp_seq=4 Destination Host Unreachable\n"
    "64 bytes from 2001:db8::1: icmp_seq=5 ttl=64 time=10 ms\n"
    "\n"
    "--- 10.0.0.1 ping statistics ---\n"
    "5 packets transmitted, 3 received, +1 duplicates, +1 errors, 40% packet loss, time 4005ms\n"
    "rtt min/avg/max/mdev = 0.512/4.004/10.000/4.300 ms\n";

TEST(PingOutputTest, CapturedRunInAnyPieces) {
    const QByteArray output(kCaptured);
    // Feeding one byte, seven bytes or the whole output at a time must give the same ten events.
    // The parser therefore carries partial lines across Feed calls, and Finish is called after the
    // last piece.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), output.size()}) {
        SCOPED_TRACE(piece);
        PingOutputParser parser;
        QList<PingEvent> events;
        for (qsizetype at = 0; at < output.size(); at += piece)
            events +=
                parser.Feed(QByteArrayView(output).sliced(at, qMin(piece, output.size() - at)));
        events += parser.Finish();
        using K = PingEvent::Kind;
        ASSERT_EQ(events.size(), 10);
        // The opening line and the blank line are Other, the no-answer line is NoReply, the
        // Unreachable line is Error, and the two statistics lines give Totals and RoundTrip. The
        // DUP! line is still a Reply, flagged as a duplicate.
        const K kinds[] = {K::Other, K::Reply, K::NoReply, K::Reply,  K::Reply,
                           K::Error, K::Reply, K::Other,   K::Totals, K::RoundTrip};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(events[i].kind, kinds[i]) << i;
        EXPECT_EQ(events[1].from, QStringLiteral("10.0.0.1"));
        EXPECT_EQ(events[1].sequence, 1);
        EXPECT_EQ(events[1].ttl, 63);
        EXPECT_DOUBLE_EQ(events[1].timeMs, 0.512);
        EXPECT_EQ(events[1].bytes, 64);
        EXPECT_EQ(events[2].sequence, 2);
        EXPECT_TRUE(events[4].duplicate);
        EXPECT_EQ(events[5].sequence, 4);
        EXPECT_EQ(events[5].from, QStringLiteral("10.0.0.254"));
        EXPECT_EQ(events[6].from, QStringLiteral("2001:db8::1"));
        EXPECT_EQ(events[8].transmitted, 5);
        EXPECT_EQ(events[8].received, 3);
        EXPECT_DOUBLE_EQ(events[8].lossPercent, 40);
        EXPECT_DOUBLE_EQ(events[9].max, 10);
    }
}

// The tally all sees every event, so its figures come from ping's own statistics lines. The tally
// stopped sees everything except those lines, as when ping is stopped early, and must count its
// figures itself.
TEST(PingOutputTest, FiguresFromPingOrCountedWhenStopped) {
    PingOutputParser parser;
    PingTally all;
    PingTally stopped;
    const QList<PingEvent> events = parser.Feed(kCaptured);
    for (const PingEvent& e : events) {
        all.Add(e);
        if (e.kind != PingEvent::Kind::Totals && e.kind != PingEvent::Kind::RoundTrip)
            stopped.Add(e);
    }
    const PingSummary fromPing = all.Summary();
    EXPECT_TRUE(fromPing.fromPing);
    EXPECT_EQ(fromPing.transmitted, 5);
    EXPECT_EQ(fromPing.received, 3);
    EXPECT_DOUBLE_EQ(*fromPing.avg, 4.004);

    const PingSummary counted = stopped.Summary();
    EXPECT_FALSE(counted.fromPing);
    EXPECT_EQ(counted.transmitted, 5); // the highest sequence seen
    EXPECT_EQ(counted.received, 3);    // the duplicate does not count
    // Loss is (5-3)/5 = 40%. The average is (0.512+1.5+10)/3 = 4.004, and the text prints each
    // time with three decimals, so 10 shows as 10.000.
    EXPECT_DOUBLE_EQ(counted.lossPercent, 40);
    EXPECT_DOUBLE_EQ(*counted.min, 0.512);
    EXPECT_DOUBLE_EQ(*counted.max, 10);
    EXPECT_NEAR(*counted.avg, (0.512 + 1.5 + 10) / 3, 1e-9);
    EXPECT_EQ(counted.Text(),
              QStringLiteral(
                  "已发送 5，已接收 3，丢失 40%；往返时间 最短/平均/最长 = 0.512/4.004/10.000 ms"));

    // An empty tally leaves min unset rather than zero.
    EXPECT_FALSE(PingTally().Summary().min.has_value());
    // An endless line is cut, not kept whole.
    PingOutputParser longLine;
    // A 100000-byte line gives one event whose text is exactly kMaxLine long.
    const QList<PingEvent> cut = longLine.Feed(QByteArray(100000, 'x') + "\n");
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].text.size(), PingOutputParser::kMaxLine);
}

// Skipped where no ping program is found; the signals are connected before Start.
TEST(PingSessionTest, PingsThisMachineByName) {
    if (PingProgram().isEmpty())
        GTEST_SKIP() << "ping is not installed";
    companions::test::EnsureGuiApp();
    PingSession session;
    QList<PingEvent> replies;
    std::optional<PingSummary> summary;
    QString problem;
    QHostAddress address;
    QObject::connect(&session, &PingSession::resolved, [&](const QHostAddress& a) { address = a; });
    QObject::connect(&session, &PingSession::lineRead, [&](const PingEvent& e) {
        if (e.kind == PingEvent::Kind::Reply)
            replies.append(e);
    });
    QObject::connect(&session, &PingSession::finished, [&](const PingSummary& s, const QString& p) {
        summary = s;
        problem = p;
    });
    PingOptions options;
    options.count = 2;
    options.intervalMs = 200;
    options.timeoutSec = 5;
    // Starting with a name tests resolution, and resolved must report a loopback address. Two
    // echoes 200 ms apart must finish within 30 s. Only Reply events are collected, and the
    // summary must come from ping's own lines.
    ASSERT_TRUE(session.Start(QStringLiteral("localhost"), options));
    ASSERT_TRUE(lk::test::WaitFor([&] { return summary.has_value(); }, 30000));
    EXPECT_TRUE(address.isLoopback()) << address.toString().toStdString();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[1].sequence, 2);
    EXPECT_GT(replies[0].ttl, 0);
    EXPECT_TRUE(summary->fromPing);
    EXPECT_EQ(summary->received, 2);
    EXPECT_DOUBLE_EQ(summary->lossPercent, 0);

    // The failed signal is connected only now. Start refuses -f as a target, and refused is set by
    // the time Start returns.
    std::optional<QString> refused;
    QObject::connect(&session, &PingSession::failed, [&](const QString& why) { refused = why; });
    EXPECT_FALSE(session.Start(QStringLiteral("-f"), options));
    EXPECT_TRUE(refused.has_value());
}

} // namespace
