/*
 * Test fixtures that run the service and a simulated detector fleet in one process, with consoles
 * that connect over the messaging link. ToolsTest::SetUp writes a rule template to a temporary
 * folder, builds the shared event pool from it, silences logging, installs a scripted message box
 * and sets short report and reconnect intervals. StartService must run before StartFleet or
 * AddConsole, because both read the ports it sets. TestConsole records every message its link's
 * codec delivers and offers look-ups and waits over that record. TearDown destroys the fleet, the
 * consoles and then the service, and puts the previous message box back.
 */
#pragma once
// A console over the messaging core's link, and a running service with a simulated fleet.
#include "QtTestSupport.h"
#include "common/Ipv4.h"
#include "common/ToolLog.h"
#include "detector-sim/DetectorFleet.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageTypes.h"
#include "messaging/ValueSplitter.h"
#include "platform/DebugLog.h"
#include "platform/MessageBox.h"
#include "toi-service/TOIService.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace lk::test {

inline constexpr quint32 kConsoleAddress = 0x0A010203; // 10.1.2.3

// The result of ParseDotted is dereferenced without a check, so pass only dotted strings known to
// parse.
inline quint32 Ip(const char* dotted) {
    return *tools::ParseDotted(QString::fromLatin1(dotted));
}

// A small rule library in the template form, written for the tests.
inline QString WriteTemplate(const QString& folder) {
    // The rules cover several cases: an upper-case RULE element with an Id attribute, an inactive
    // rule, entity-escaped text in msg, an empty msg, and non-ASCII text.
    const QString text = QStringLiteral(
        "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
        "<rulever value=\"2.0.9\" />\r\n<lastupdate value=\"2026-1-5 10:00:00\" />\r\n"
        "<modelname value=\"默认模版\" />\r\n"
        "<rule id=\"10001\" action=\"131073\" active=\"1\" group=\"1048627\" text=\"a\" "
        "msg=\"WEB-CGI phf 访问\" />\r\n"
        "<rule id=\"10002\" action=\"131073\" active=\"1\" group=\"3145797\" text=\"b\" "
        "msg=\"FTP SITE &amp; &lt;EXEC&gt;\" />\r\n"
        "<RULE Id=\"10003\" action=\"1\" active=\"0\" group=\"1\" text=\"c\" msg=\"off\" />\r\n"
        "<rule id=\"10004\" action=\"131073\" active=\"1\" group=\"16386\" text=\"d\" "
        "msg=\"内网机器拨号上线\" />\r\n"
        "<rule id=\"10005\" action=\"1\" active=\"1\" group=\"2\" text=\"e\" msg=\"\" />\r\n"
        "</root>");
    const QString path = folder + QStringLiteral("/default.template");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Writes a byte-order mark followed by the string's raw UTF-16 units. The byte count is
    // text.size() * 2 because each QString unit is two bytes.
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return path;
}

// One received message, as the console's message map sees it.
struct Received {
    TOIHeader header;
    QByteArray body; // without the terminator
};

// A console: the messaging core's link with a message map that records everything.
class TestConsole {
public:
    // Points the link at the service on the loopback address at port and sets its bind address to
    // address.
    explicit TestConsole(quint16 port, quint32 address = kConsoleAddress) {
        link.SetService(QStringLiteral("127.0.0.1"), port);
        link.SetBindAddress(address);
        // Every message is appended to received. The header is copied, the body is copied from the
        // header's data with its last 4 bytes (the terminator) chopped, and data is set to null so
        // no stored header keeps that pointer after the handler returns.
        link.Codec().SetDefaultHandler([this](const TOIHeader* h, int) {
            Received r{*h, QByteArray(h->data)};
            r.body.chop(4);
            r.header.data = nullptr;
            received.push_back(r);
            return 0;
        });
    }
    // Connects and registers; the service's answer (5 or 6), or 0 when none came.
    quint32 Register() {
        // The answer is matched by the message id of the pending registration request. WaitFor
        // re-runs the search until it succeeds or gives up; if it gives up, r stays null and 0 is
        // returned.
        link.ConnectAndRegister();
        const quint32 msgid = link.Pending().msgid;
        const Received* r = nullptr;
        WaitFor(
            [&] { return (r = Find([&](const Received& m) { return m.header.msgid == msgid; })); });
        return r ? r->header.type : 0;
    }
    quint32 Send(quint32 dip, qint32 dobj, quint32 type, const QByteArray& body = {}) {
        return link.SendRequest(dip, dobj, type, body);
    }
    // Returns a pointer into received. A later push_back that reallocates the vector invalidates
    // it, so use it before more messages are handled.
    const Received* Find(const std::function<bool(const Received&)>& match) const {
        for (const Received& r : received)
            if (match(r))
                return &r;
        return nullptr;
    }
    int Count(const std::function<bool(const Received&)>& match) const {
        return int(std::count_if(received.begin(), received.end(), match));
    }
    // Waits for the reply (any type) to `msgid` from `sip`.
    const Received* AwaitReply(quint32 msgid, quint32 sip, int limitMs = 10000) const {
        const Received* r = nullptr;
        WaitFor(
            [&] {
                return (r = Find([&](const Received& m) {
                            return m.header.msgid == msgid && m.header.sip == sip &&
                                   m.header.sobj != ObjType::IdsChannel;
                        }));
            },
            limitMs);
        return r;
    }
    // A barrier: everything the host sent before its answer to this has arrived.
    void SyncWith(quint32 host) {
        // Only messages after before are scanned, so a SystemLog that arrived earlier cannot end
        // the wait. The first SystemLog from host afterwards is taken as its answer. The result of
        // WaitFor is ignored here.
        const size_t before = received.size();
        Send(host, ObjType::IdsChannel, TOIType::SyncLogs);
        WaitFor([&] {
            for (size_t i = before; i < received.size(); ++i)
                if (received[i].header.type == TOIType::SystemLog && received[i].header.sip == host)
                    return true;
            return false;
        });
    }

    DetectorLink link;
    std::vector<Received> received;
};

// The service and a fleet in this process, with fast report intervals.
class ToolsTest : public ::testing::Test {
protected:
    // ASSERT_TRUE inside SetUp stops the test when the temporary folder is invalid or the template
    // fails to load, and the error text is printed.
    void SetUp() override {
        EnsureApp();
        tools::ToolLog::SetQuiet(true);
        DebugLog::SetSink([](const QString&) {});
        previousBox = MessageBox::Install(std::make_unique<ScriptedMessageBox>());
        ASSERT_TRUE(dir.isValid());
        QString error;
        auto pool = tools::EventPool::FromTemplate(WriteTemplate(dir.path()), &error);
        ASSERT_TRUE(pool) << error.toStdString();
        // The pool is moved into a shared pointer to const so the fleet can share it read-only.
        events = std::make_shared<const tools::EventPool>(std::move(*pool));
        options.sandboxRoot = dir.path() + QStringLiteral("/sandbox");
        options.alertsPerSecond = 0;
        options.statusIntervalMs = 100;
        options.trafficIntervalMs = 200;
        options.restartDelayMs = 200;
        options.reconnectDelayMs = 100;
    }
    void TearDown() override {
        // Destruction runs in a fixed order: the fleet, then the consoles, then the service,
        // because the first two hold connections to the service.
        fleet.reset();
        consoles.clear();
        service.reset();
        MessageBox::Install(std::move(previousBox));
    }
    // Both ports are set to 0 and are read back after Listen. The detector port is copied into
    // options, so a fleet started afterwards connects to this service.
    void StartService(tools::ServiceOptions serviceOptions = {}) {
        serviceOptions.consolePort = 0;
        serviceOptions.detectorPort = 0;
        service = std::make_unique<tools::TOIService>(serviceOptions);
        ASSERT_TRUE(service->Listen());
        options.servicePort = service->DetectorPort();
    }
    // Starts a fleet and waits until every host is online.
    void StartFleet(QList<tools::DetectorConfig> configs) {
        options.detectors = std::move(configs);
        fleet = std::make_unique<tools::DetectorFleet>(options, events);
        fleet->Start();
        // Fails the test if the online count does not reach the number of hosts within WaitFor's
        // default limit.
        ASSERT_TRUE(WaitFor([&] { return fleet->OnlineHosts() == int(fleet->Hosts().size()); }));
    }
    TestConsole& AddConsole(quint32 address = kConsoleAddress) {
        // Each console is held by a unique_ptr so it keeps one address, which matters because its
        // codec handler captures this. Registration must answer Success.
        consoles.push_back(std::make_unique<TestConsole>(service->ConsolePort(), address));
        EXPECT_EQ(consoles.back()->Register(), TOIType::Success);
        return *consoles.back();
    }

    QTemporaryDir dir;
    std::shared_ptr<const tools::EventPool> events;
    tools::SimOptions options;
    std::unique_ptr<tools::TOIService> service;
    std::unique_ptr<tools::DetectorFleet> fleet;
    std::vector<std::unique_ptr<TestConsole>> consoles;
    std::unique_ptr<MessageBox> previousBox;
};

// The values of a body, split as the console splits it.
inline std::vector<std::string> Values(const QByteArray& body, int lines, size_t limit) {
    // Calls Split with lines and limit, then copies values 0 to lines-1 into std::string.
    BodyValues v;
    v.Split(body.constData(), lines, limit);
    std::vector<std::string> out;
    for (int i = 0; i < lines; ++i)
        out.push_back(v[i]);
    return out;
}

} // namespace lk::test
