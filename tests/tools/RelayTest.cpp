/*
 * End-to-end tests that run the relay service with a fleet of simulated detector hosts and test
 * consoles. Each test calls StartService first; fleet options are set before StartFleet; consoles
 * are added with AddConsole. A console sends a request addressed by host address and object type,
 * and matches answers to it by msgid and source address. Because a host answers in order, a later
 * reply from the same host (SyncWith or AwaitReply) serves as a barrier that proves everything
 * sent earlier has been handled. The tests cover registration, routing and broadcast, join and
 * loss notices, file upload, parameters, program stop and start, command refusal, injected reply
 * faults and misbehaving peers.
 */
#include "ToolsFixture.h"
#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/MD5.h"

#include <QDir>
#include <QTcpSocket>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

using namespace lk;
using namespace lk::test;
using tools::DetectorConfig;

namespace {
// The two simulated host addresses that the tests route by.
const quint32 kHostA = Ip("10.10.0.1");
const quint32 kHostB = Ip("10.10.0.2");

// Matches a received frame by its message type and source address.
bool From(const Received& r, quint32 type, quint32 sip) {
    return r.header.type == type && r.header.sip == sip;
}
} // namespace

// Runs once with refuseConsoles off and once with it on.
class RegistrationTest : public ToolsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RegistrationTest, AnswersWithTheRequestsMsgid) {
    const bool refuse = GetParam();
    tools::ServiceOptions o;
    o.refuseConsoles = refuse;
    StartService(o);
    TestConsole console(service->ConsolePort());
    // Registration is answered with Success or Failure depending on refuseConsoles, and only an
    // accepted console is counted.
    EXPECT_EQ(console.Register(), refuse ? TOIType::Failure : TOIType::Success);
    EXPECT_EQ(service->Stats().consoles, refuse ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(AcceptOrRefuse, RegistrationTest, ::testing::Bool());

TEST_F(ToolsTest, RoutesByAddressObjectTypeHostChannelAndBroadcast) {
    StartService();
    // Each fleet entry lists the host address, object type and platform. Host A runs types 1 and 4
    // on platform 6, and host B runs type 16 on platform 3.
    StartFleet({{kHostA, 1, 6, {}}, {kHostA, 4, 6, {}}, {kHostB, 16, 3, {}}});
    TestConsole& c = AddConsole();

    const quint32 directed = c.Send(kHostA, ObjType::FirewallAdapter, TOIType::GetInfo);
    const Received* answer = c.AwaitReply(directed, kHostA);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.type, TOIType::Info);
    EXPECT_EQ(answer->header.sobj, ObjType::FirewallAdapter);
    // Values splits the reply body into at most Body::Info.limit fields. The test checks field 0
    // for the platform, field 1 for the asking console's address, field 2 for the version and
    // field 4 for a GBK-encoded name.
    const auto info = Values(answer->body, Body::Info.lines, size_t(Body::Info.limit));
    EXPECT_EQ(info[0], "6");
    EXPECT_EQ(ValueSplitter::ToNumber(info[1]), kConsoleAddress); // the console that asked
    EXPECT_EQ(info[2], "2.0.9");
    EXPECT_EQ(FromGbk(QByteArray::fromStdString(info[4])), QStringLiteral("默认模版"));

    // Marks the current position so that only log replays caused by this sync are counted.
    const size_t beforeSync = c.received.size();
    c.Send(kHostB, ObjType::IdsChannel, TOIType::SyncLogs);
    // A broadcast to all detectors must be answered by each of the three fleet objects under the
    // broadcast's own msgid.
    const quint32 broadcast = c.Send(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo);
    ASSERT_TRUE(WaitFor([&] {
        return c.Count([&](const Received& r) { return r.header.msgid == broadcast; }) == 3;
    }));
    // Only the one detector answered the directed request; only host B replayed its log.
    EXPECT_EQ(c.Count([&](const Received& r) { return r.header.msgid == directed; }), 1);
    int replayedA = 0, replayedB = 0;
    for (size_t i = beforeSync; i < c.received.size(); ++i) {
        const Received& r = c.received[i];
        // Counts replayed start-up log entries by source host.
        if (r.header.type == TOIType::SystemLog &&
            r.body.contains(ToGbk(QStringLiteral("启动运行"))))
            ++(r.header.sip == kHostB ? replayedB : replayedA);
    }
    EXPECT_EQ(replayedB, 1);
    EXPECT_EQ(replayedA, 0);
    // A second sync has nothing new to replay: the console has had that entry.
    const size_t beforeSecondSync = c.received.size();
    c.Send(kHostB, ObjType::IdsChannel, TOIType::SyncLogs);
    const quint32 again = c.Send(kHostB, ObjType::IntranetDetector, TOIType::GetInfo);
    ASSERT_TRUE(c.AwaitReply(again, kHostB)); // the host answers in order
    for (size_t i = beforeSecondSync; i < c.received.size(); ++i)
        EXPECT_NE(c.received[i].header.type, TOIType::SystemLog);

    // An address with no connected host must be counted as unroutable rather than delivered.
    const auto unroutable = service->Stats().unroutable;
    c.Send(Ip("10.10.0.9"), ObjType::NetworkDetector, TOIType::GetInfo);
    EXPECT_TRUE(WaitFor([&] { return service->Stats().unroutable == unroutable + 1; }));
}

// Status reports reach both consoles, but a reply goes only to the console whose request it
// answers: Parameters only to a, and Info only to b.
TEST_F(ToolsTest, RepliesGoToTheAskingConsoleReportsToAll) {
    StartService();
    StartFleet({{kHostA, 1, 7, {}}});
    TestConsole& a = AddConsole();
    TestConsole& b = AddConsole(Ip("10.1.2.4"));
    ASSERT_TRUE(WaitFor([&] {
        return a.Find([](const Received& r) { return From(r, TOIType::Status, kHostA); }) &&
               b.Find([](const Received& r) { return From(r, TOIType::Status, kHostA); });
    }));
    const quint32 asked = a.Send(kHostA, ObjType::NetworkDetector, TOIType::GetParameters);
    ASSERT_TRUE(a.AwaitReply(asked, kHostA));
    const quint32 own = b.Send(kHostA, ObjType::NetworkDetector, TOIType::GetInfo);
    ASSERT_TRUE(b.AwaitReply(own, kHostA));
    EXPECT_EQ(b.Count([](const Received& r) { return r.header.type == TOIType::Parameters; }), 0);
    EXPECT_EQ(b.Count([](const Received& r) { return r.header.type == TOIType::Info; }), 1);
    EXPECT_EQ(a.Count([](const Received& r) { return r.header.type == TOIType::Info; }), 0);
}

TEST_F(ToolsTest, DetectorArrivalAndLossAreAnnounced) {
    StartService();
    TestConsole& c = AddConsole();
    // The console is added before the fleet starts so that it sees each detector's arrival,
    // announced as Info from IdsChannel.
    StartFleet({{kHostA, 1, 6, {}}, {kHostA, 16, 6, {}}});
    const Received* joined = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        return (joined = c.Find([](const Received& r) {
            return r.header.type == TOIType::Info && r.header.sobj == ObjType::IdsChannel;
        }));
    }));
    EXPECT_EQ(joined->header.sip, kHostA);
    // Resetting the fleet drops host A's connection. Each of its two detectors must then be
    // announced as Disconnected, with the host address in field 0 and the object type in field 1.
    fleet.reset(); // the host's connection drops
    ASSERT_TRUE(WaitFor([&] {
        return c.Count([](const Received& r) { return r.header.type == TOIType::Disconnected; }) ==
               2;
    }));
    std::set<std::string> gone;
    for (const Received& r : c.received)
        if (r.header.type == TOIType::Disconnected) {
            const auto v =
                Values(r.body, Body::Disconnected.lines, size_t(Body::Disconnected.limit));
            EXPECT_EQ(ValueSplitter::ToNumber(v[0]), kHostA);
            gone.insert(v[1]);
        }
    EXPECT_EQ(gone, (std::set<std::string>{"1", "16"}));
    // Once both notices are out, the service counts no detectors.
    EXPECT_EQ(service->Stats().detectors, 0);
}

// The console's rule upload: reset, announcement, acknowledged blocks, then the copy command
// and the reload; the detector reports the new rule version only when the file arrived intact.
TEST_F(ToolsTest, TransferInstallsOnlyAnIntactFile) {
    StartService();
    StartFleet({{kHostA, 1, 7, {}}});
    TestConsole& c = AddConsole();
    // The file is padded past 7000 bytes so that it needs three 3072-byte blocks, since two blocks
    // cover only 6144. Each rule id is taken from the current file size, so the ids differ.
    QByteArray file =
        "<root>\n<rulever value=\"3.0.1\" />\n<lastupdate value=\"x\" />\n<modelname value=\"" +
        Base64Encode("upgrade") + "\" />\n";
    while (file.size() < 7000)
        file += "<rule id=\"" + QByteArray::number(20000 + file.size()) +
                "\" action=\"131073\" active=\"1\" "
                "group=\"3\" text=\"x\" msg=\"" +
                Base64Encode("scan") + "\"/>\n";
    file += "</root>";
    // The host's rule folder on local disk, used to check the upload result directly.
    const QString rules = fleet->Host(kHostA)->HostSandbox().LocalRuleFolder();

    struct Case {
        const char* name;
        QByteArray md5;
        bool installed;
    } cases[] = {{"corrupted digest", Md5Hex("not the file"), false},
                 {"intact", Md5Hex(file), true}};
    // The corrupted digest goes first: its announcement and blocks are still acknowledged, but no
    // rule.temp may appear. The intact case that follows must install it.
    for (const Case& k : cases) {
        c.Send(kHostA, ObjType::IdsChannel, TOIType::FileReset);
        const QByteArray announce =
            "filemode:448\r\nfilesize:" + QByteArray::number(file.size()) +
            "\r\ndirname:/usr/local/corvane/rule\r\nfilename:rule.temp\r\nmd5sum:" + k.md5;
        const Received* ack = c.AwaitReply(
            c.Send(kHostA, ObjType::IdsChannel, TOIType::FileAnnounce, announce), kHostA);
        ASSERT_TRUE(ack) << k.name;
        ASSERT_EQ(ack->header.type, TOIType::Success) << k.name;
        // Blocks go out through SendBytes as raw bytes, and each one must be acknowledged before
        // the next is sent.
        for (qsizetype at = 0; at < file.size(); at += 3072) {
            const QByteArray block = file.mid(at, 3072);
            const quint32 id = c.link.SendBytes(kHostA, ObjType::IdsChannel, TOIType::FileBlock,
                                                block.constData(), size_t(block.size()));
            ASSERT_TRUE(c.AwaitReply(id, kHostA)) << k.name;
        }
        c.Send(kHostA, ObjType::IdsChannel, TOIType::FileReset);
        // The check follows the trailing reset immediately; the acknowledgement of the last block
        // already implies the file was handled.
        EXPECT_EQ(QFile::exists(rules + QStringLiteral("/rule.temp")), k.installed) << k.name;
    }
    // The failed digest must also be reported in a system log entry carrying the checksum error
    // text.
    EXPECT_TRUE(c.Find([](const Received& r) {
        return r.header.type == TOIType::SystemLog &&
               r.body.contains(ToGbk(QStringLiteral("校验错误")));
    }));

    // Copies the uploaded file over rule.xml. RunCommand gets no reply, so the reload and a
    // GetInfo follow it. Because the host works in order, the Info reply must show the new version
    // 3.0.1 and the decoded model name.
    const QByteArray install =
        "/bin/cp /usr/local/corvane/rule/rule.temp /usr/local/corvane/rule/rule.xml";
    c.Send(kHostA, ObjType::IdsChannel, TOIType::RunCommand, install); // not answered
    c.Send(kHostA, ObjType::NetworkDetector, TOIType::StartProgram);   // reload
    const Received* info =
        c.AwaitReply(c.Send(kHostA, ObjType::NetworkDetector, TOIType::GetInfo), kHostA);
    ASSERT_TRUE(info);
    const auto v = Values(info->body, Body::Info.lines, size_t(Body::Info.limit));
    EXPECT_EQ(v[2], "3.0.1");
    EXPECT_EQ(v[4], "upgrade");
}

TEST_F(ToolsTest, AnnouncementWhileBusyIsRefusedWithOne) {
    StartService();
    // A platform 3 host, so the announcement uses the Windows-style ".\\rule" folder and addresses
    // object 2 by number.
    StartFleet({{kHostA, 1, 3, {}}});
    TestConsole& c = AddConsole();
    const QByteArray announce =
        "filemode:448\r\nfilesize:10\r\ndirname:.\\rule\r\nfilename:rule.temp\r\nmd5sum:" +
        Md5Hex("0123456789");
    const Received* first =
        c.AwaitReply(c.Send(kHostA, 2, TOIType::FileAnnounce, announce), kHostA);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->header.type, TOIType::Success);
    // Repeating the announcement while the first is pending must fail with the body "1".
    const Received* second =
        c.AwaitReply(c.Send(kHostA, 2, TOIType::FileAnnounce, announce), kHostA);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->header.type, TOIType::Failure);
    EXPECT_EQ(second->body, QByteArray("1"));
}

// Parameters are (object type, platform): type 1 on platform 6 and type 16 on platform 3.
class ParameterRoundTrip : public ToolsTest,
                           public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ParameterRoundTrip, KeepsACheckedTextAndRefusesABadOne) {
    const auto [type, platform] = GetParam();
    StartService();
    StartFleet({{kHostA, type, platform, {}}});
    TestConsole& c = AddConsole();
    const Received* reply = c.AwaitReply(c.Send(kHostA, type, TOIType::GetParameters), kHostA);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->header.type, TOIType::Parameters);
    QByteArray text = reply->body;
    // The intranet form is XML under <root>; the other form starts with <CLASS> and lists the main
    // console's address, with a trailing space inside the value.
    const bool intranet = type == ObjType::IntranetDetector;
    EXPECT_TRUE(text.startsWith(intranet ? "<root>\n" : "<CLASS>\n"));
    if (!intranet) { // the console that talks to it is its main console by default
        EXPECT_TRUE(text.contains("value=\"10.1.2.3 \""));
    }
    // Changes one interval (30 to 60, or 180 to 300). The ASSERT_NE after it proves the search
    // text was actually found.
    text.replace(intranet ? "<checkinterval value=\"30\"/>" : "value=\"180 \"",
                 intranet ? "<checkinterval value=\"60\"/>" : "value=\"300 \"");
    ASSERT_NE(text, reply->body);
    const Received* ok = c.AwaitReply(c.Send(kHostA, type, TOIType::SetParameters, text), kHostA);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->header.type, TOIType::Success);

    QByteArray bad = text;
    // An unknown element inserted after the first line must be refused. The final GetParameters
    // must then return the accepted text, which shows that a refusal leaves the stored parameters
    // untouched.
    bad.insert(bad.indexOf('\n') + 1, "<unknown value=\"1\"/>\n");
    const Received* refused =
        c.AwaitReply(c.Send(kHostA, type, TOIType::SetParameters, bad), kHostA);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->header.type, TOIType::Failure);

    const Received* again = c.AwaitReply(c.Send(kHostA, type, TOIType::GetParameters), kHostA);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, text);
}
INSTANTIATE_TEST_SUITE_P(BothForms, ParameterRoundTrip,
                         ::testing::Values(std::pair{1, 6}, std::pair{16, 3}));

// Stopped detectors fall silent; a start with the right target brings their status back.
TEST_F(ToolsTest, StopAndStartShowInTheStatusStream) {
    StartService();
    // Host A runs types 1 and 4 on platform 7, and status reports are counted per object.
    StartFleet({{kHostA, 1, 7, {}}, {kHostA, 4, 7, {}}});
    TestConsole& c = AddConsole();
    auto status = [&](int type) {
        return c.Count([&](const Received& r) {
            return From(r, TOIType::Status, kHostA) && r.header.sobj == type;
        });
    };
    ASSERT_TRUE(WaitFor([&] { return status(1) > 0; }));

    // Stopping the type 1 program must be announced as Disconnected, with the host address and
    // "1".
    c.Send(kHostA, ObjType::NetworkDetector, TOIType::StopProgram);
    const Received* notice = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        return (notice = c.Find(
                    [](const Received& r) { return From(r, TOIType::Disconnected, kHostA); }));
    }));
    const auto v = Values(notice->body, Body::Disconnected.lines, size_t(Body::Disconnected.limit));
    EXPECT_EQ(ValueSplitter::ToNumber(v[0]), kHostA);
    EXPECT_EQ(v[1], "1");

    // While the firewall adapter reports twice more, the stopped detector stays silent, and it
    // ignores requests as well as a start aimed at another program.
    c.SyncWith(kHostA);
    // After the barrier, type 4 keeps reporting. Type 1 must send no status and no Info, whether
    // it gets a request or a start aimed at another program.
    const int before1 = status(1), before4 = status(4);
    c.Send(kHostA, ObjType::NetworkDetector, TOIType::GetInfo);
    c.Send(kHostA, ObjType::IdsChannel, TOIType::StartProgram, "SentryService"); // wrong target
    ASSERT_TRUE(WaitFor([&] { return status(4) >= before4 + 2; }));
    EXPECT_EQ(status(1), before1);
    EXPECT_EQ(c.Count([](const Received& r) {
        return r.header.type == TOIType::Info && r.header.sobj == 1;
    }),
              0);

    // A start naming this program's target must bring its status reports back.
    c.Send(kHostA, ObjType::IdsChannel, TOIType::StartProgram, "/usr/local/corvane/bin/kindr");
    EXPECT_TRUE(WaitFor([&] { return status(1) > before1; }));
}

// Three of the four commands are refused with a system log entry: the delete, the copy from a
// drive path and the Unix cp on a platform 3 host. Only the first is run. Afterwards the rule
// folder must hold exactly rule.bak and rule.xml.
TEST_F(ToolsTest, CommandsOtherThanCopiesAreRefused) {
    StartService();
    StartFleet({{kHostA, 1, 3, {}}});
    TestConsole& c = AddConsole();
    const QString rules = fleet->Host(kHostA)->HostSandbox().LocalRuleFolder();
    // Only the first is a copy this host may run; none of them is answered.
    const char* commands[] = {
        "cmd /C copy .\\rule\\rule.xml .\\rule\\rule.bak",
        "cmd /C del .\\rule\\rule.xml",
        "cmd /C copy C:\\winnt\\win.ini .\\rule\\w",
        "/bin/cp /usr/local/corvane/rule/rule.xml /usr/local/corvane/rule/x",
    };
    for (const char* command : commands)
        c.Send(kHostA, ObjType::IdsChannel, TOIType::RunCommand, command);
    const auto refusals = [&] {
        return c.Count([](const Received& r) {
            return r.header.type == TOIType::SystemLog &&
                   r.body.contains(ToGbk(QStringLiteral("拒绝执行命令")));
        });
    };
    // The host works in order, so the third refusal means the copy before it is done.
    ASSERT_TRUE(WaitFor([&] { return refusals() >= 3; }));
    EXPECT_EQ(refusals(), 3);
    EXPECT_EQ(QDir(rules).entryList(QDir::Files), (QStringList{"rule.bak", "rule.xml"}));
}

// Replies dropped, held back or never given; the log replay of the same host is the barrier.
struct FaultCase {
    const char* name;
    // The cases below set the first value to 1.0 to drop replies, the second to 2000 to hold them
    // back, and the third to true to leave an announcement unanswered.
    tools::FaultOptions faults;
    quint32 request;
    bool answered;      // a reply arrives at all
    bool beforeBarrier; // and before the log replay asked for after it
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultTest : public ToolsTest, public ::testing::WithParamInterface<FaultCase> {};

// The faults must be set before StartFleet so that the hosts pick them up. The request is either a
// GetInfo or a one-byte file announcement. After the SyncWith barrier, the test checks whether the
// reply came first, then whether it came at all, and finally that status reports still flow, which
// shows the faults touch replies only.
TEST_P(FaultTest, AffectsRepliesOnly) {
    const FaultCase& k = GetParam();
    options.faults = k.faults;
    StartService();
    StartFleet({{kHostA, 1, 6, {}}});
    TestConsole& c = AddConsole();
    const bool info = k.request == TOIType::GetInfo;
    const QByteArray announce = "filemode:448\r\nfilesize:1\r\ndirname:/usr/local/corvane/rule\r\n"
                                "filename:a\r\nmd5sum:" +
                                Md5Hex("a");
    const quint32 id = c.Send(kHostA, info ? ObjType::NetworkDetector : ObjType::IdsChannel,
                              k.request, info ? QByteArray() : announce);
    c.SyncWith(kHostA);
    auto answered = [&] {
        return c.Find(
            [&](const Received& r) { return r.header.msgid == id && r.header.sip == kHostA; });
    };
    EXPECT_EQ(bool(answered()), k.beforeBarrier);
    if (k.answered) {
        EXPECT_TRUE(WaitFor(answered));
    }
    EXPECT_TRUE(WaitFor([&] {
        return c.Find([](const Received& r) { return From(r, TOIType::Status, kHostA); });
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(FaultCase{"none", {}, TOIType::GetInfo, true, true},
                      FaultCase{"dropped", {1.0, 0, false, 0}, TOIType::GetInfo, false, false},
                      FaultCase{"delayed", {0, 2000, false, 0}, TOIType::GetInfo, true, false},
                      FaultCase{"ignored", {0, 0, true, 0}, TOIType::FileAnnounce, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolsTest, RandomDisconnectsComeBack) {
    // 600 disconnects a minute is about ten a second. The test expects a loss notice, then a
    // second Info join from object 2, showing the host reconnected, and then fresh status reports.
    options.faults.disconnectsPerMinute = 600;
    StartService();
    TestConsole& c = AddConsole();
    StartFleet({{kHostA, 1, 6, {}}});
    auto count = [&](quint32 type, qint32 sobj) {
        return c.Count(
            [&](const Received& r) { return From(r, type, kHostA) && r.header.sobj == sobj; });
    };
    EXPECT_TRUE(WaitFor(
        [&] { return count(TOIType::Disconnected, 2) >= 1 && count(TOIType::Info, 2) >= 2; },
        30000));
    const int statuses = count(TOIType::Status, 1);
    EXPECT_TRUE(WaitFor([&] { return count(TOIType::Status, 1) > statuses; }, 30000));
}

// Host A restarts and host B shuts down, and both must be announced as lost. Only A's status may
// return after the mark. B must stay Down, leaving one detector.
TEST_F(ToolsTest, RestartedHostComesBackShutDownHostStaysAway) {
    StartService();
    StartFleet({{kHostA, 1, 6, {}}, {kHostB, 1, 6, {}}});
    TestConsole& c = AddConsole();
    c.Send(kHostA, ObjType::IdsChannel, TOIType::RestartHost);
    c.Send(kHostB, ObjType::IdsChannel, TOIType::ShutdownHost);
    ASSERT_TRUE(WaitFor([&] {
        return c.Find([](const Received& r) { return From(r, TOIType::Disconnected, kHostA); }) &&
               c.Find([](const Received& r) { return From(r, TOIType::Disconnected, kHostB); });
    }));
    const size_t mark = c.received.size();
    ASSERT_TRUE(WaitFor([&] {
        for (size_t i = mark; i < c.received.size(); ++i)
            if (From(c.received[i], TOIType::Status, kHostA))
                return true;
        return false;
    }));
    EXPECT_EQ(fleet->Host(kHostB)->CurrentState(), tools::SimHost::State::Down);
    EXPECT_EQ(service->Stats().detectors, 1);
}

// A peer that sends rubbish, or stops reading, costs only itself.
TEST_F(ToolsTest, SurvivesMalformedInputAndSlowConsoles) {
    tools::ServiceOptions o;
    // A 64 KiB backlog limit and 500 alerts a second make output to a console that never reads
    // pile up fast.
    o.backlogBytes = 64 * 1024;
    StartService(o);
    options.alertsPerSecond = 500;
    StartFleet({{kHostA, 1, 6, {}}, {kHostB, 1, 6, {}}});

    // Raw bytes, a frame declaring 9999 data bytes, and a frame whose declared size does not match
    // its data must raise the oversized and malformed counters.
    QTcpSocket rubbish;
    rubbish.connectToHost(QHostAddress::LocalHost, service->ConsolePort());
    ASSERT_TRUE(rubbish.waitForConnected(5000));
    rubbish.write(QByteArray(50000, '\x01'));
    rubbish.write("version:2\r\ntype:8\r\nsize:9999\r\ndata:");
    rubbish.write(QByteArray(9999, 'z'));
    rubbish.write("version:2\r\ntype:8\r\nmsgid:1\r\nsip:1\r\nsobj:6\r\ndip:1\r\ndobj:2\r\nsize:"
                  "12\r\ndata:\r\n\r\nxyz");
    ASSERT_TRUE(WaitFor(
        [&] { return service->Stats().oversized >= 1 && service->Stats().malformed >= 1; }));

    // A console that registers and then never reads, with a tiny receive window.
    const int slow = ::socket(AF_INET, SOCK_STREAM, 0);
    // A plain socket with a 4096-byte receive buffer registers and then never reads. Only it
    // should exceed the backlog bound: overBound reaches exactly 1, the one reading console stays,
    // and it keeps receiving more than 100 further frames.
    const int window = 4096;
    ::setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(service->ConsolePort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char reg[] = "version:2\r\ntype:8\r\nmsgid:1\r\nsip:1\r\nsobj:6\r\ndip:1\r\ndobj:"
                       "2\r\nsize:9\r\ndata:\r\n\r\n";
    ASSERT_EQ(::write(slow, reg, sizeof reg - 1), ssize_t(sizeof reg - 1));

    TestConsole& c = AddConsole();
    ASSERT_TRUE(WaitFor([&] { return service->Stats().overBound >= 1; }, 60000));
    const size_t mark = c.received.size();
    EXPECT_TRUE(WaitFor([&] { return c.received.size() > mark + 100; }));
    EXPECT_EQ(service->Stats().overBound, 1u);
    EXPECT_EQ(service->Stats().consoles, 1);
    ::close(slow);
}
