// The programs themselves: help, ports, rubbish on the wire, termination.
#include "QtTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The programs are built next to this test.
QString Program(const char* name) {
    // The folder comes from the LARKSPUR_BIN_DIR macro, which has to expand to a string literal
    // because QStringLiteral requires one.
    return QStringLiteral(LARKSPUR_BIN_DIR) + '/' + QString::fromLatin1(name);
}

} // namespace

// Each program is run with --help and must exit with code 0 and name every listed option on
// standard output.
TEST(ProgramTest, HelpListsTheOptions) {
    lk::test::EnsureApp();
    struct Case {
        const char* program;
        std::vector<const char*> options;
    } cases[] = {
        {"toi-service",
         {"--console-port", "--detector-port", "--refuse-consoles", "--max-backlog", "--verbose"}},
        {"detector-sim",
         {"--detector", "--scenario", "--fleet", "--rules", "--seed", "--alert-rate",
          "--drop-replies", "--delay-replies", "--no-announce-ack", "--disconnect-rate"}},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(Program(c.program), {QStringLiteral("--help")});
        // The 20-second limit covers slow start-up on loaded build machines; errorString tells a
        // missing binary apart from a hang.
        ASSERT_TRUE(p.waitForFinished(20000)) << c.program << ": " << p.errorString().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << c.program;
        const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char* o : c.options)
            EXPECT_TRUE(help.contains(QLatin1String(o))) << c.program << " " << o;
    }
}

TEST(ProgramTest, ServiceOutlivesRubbishAndEndsOnTerm) {
    lk::test::EnsureApp();
    QProcess service;
    // Port 0 lets the system choose free ports. The service's first line of output has to report
    // both, and the regular expression reads them back.
    service.start(Program("toi-service"), {QStringLiteral("--console-port"), QStringLiteral("0"),
                                           QStringLiteral("--detector-port"), QStringLiteral("0")});
    ASSERT_TRUE(service.waitForStarted(20000));
    ASSERT_TRUE(lk::test::WaitFor([&] { return service.canReadLine(); }, 20000));
    const auto m = QRegularExpression(QStringLiteral("console-port (\\d+) detector-port (\\d+)"))
                       .match(QString::fromLatin1(service.readLine()));
    ASSERT_TRUE(m.hasMatch());
    // Both listeners get 4000 header fragments with sizes from 0 to 19 and no data, and then the
    // connection is aborted.
    for (int port : {m.captured(1).toInt(), m.captured(2).toInt()}) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        ASSERT_TRUE(s.waitForConnected(5000));
        QByteArray junk;
        for (int i = 0; i < 4000; ++i)
            junk += "version:2\r\ntype:" + QByteArray::number(i) +
                    "\r\nsize:" + QByteArray::number(i % 20) + "\r\ndata:";
        s.write(junk);
        s.waitForBytesWritten(5000);
        s.abort(); // a peer that vanishes mid-frame
    }
    QTcpSocket console;
    console.connectToHost(QHostAddress::LocalHost, quint16(m.captured(1).toInt()));
    ASSERT_TRUE(console.waitForConnected(5000));
    // Despite the rubbish, a well-formed type 8 request with msgid 42 must still be answered with
    // a type 6 frame that carries the same msgid.
    console.write("version:2\r\ntype:8\r\nmsgid:42\r\nsip:167838211\r\nsobj:6\r\ndip:"
                  "167838211\r\ndobj:2\r\nsize:9\r\ndata:\r\n\r\n");
    QByteArray reply;
    // Reads in 50 ms slices until the accumulated reply ends with the blank line that closes a
    // frame.
    ASSERT_TRUE(lk::test::WaitFor([&] {
        console.waitForReadyRead(50);
        reply += console.readAll();
        return reply.endsWith("\r\n\r\n");
    }));
    EXPECT_TRUE(reply.contains("type:6\r\nmsgid:42\r\n"));
    ::kill(pid_t(service.processId()), SIGTERM);
    // SIGTERM must end the service with a normal exit and code 0. The word "malformed" on standard
    // error shows that the rubbish was detected and logged rather than ignored.
    ASSERT_TRUE(service.waitForFinished(20000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_TRUE(service.readAllStandardError().contains("malformed"));
}
