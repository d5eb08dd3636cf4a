#pragma once
#include "QtTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace lk::test {

// The built relay and detector simulator as child processes, on free loopback ports.
class LivePeers {
public:
    ~LivePeers() {
        for (QProcess* p : {&sim, &service}) {
            p->terminate();
            p->waitForFinished(5000);
        }
    }
    static QString Program(const char* name) {
        return QStringLiteral(LARKSPUR_BIN_DIR) + '/' + QString::fromLatin1(name);
    }
    // Starts the relay and returns (console port, detector port); zeros when it did not start.
    std::pair<int, int> StartService() {
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(Program("toi-service"), {"--console-port", "0", "--detector-port", "0"});
        static const QRegularExpression ports("console-port (\\d+) detector-port (\\d+)");
        QRegularExpressionMatch m;
        WaitFor([&] {
            output += service.readAll();
            m = ports.match(QString::fromUtf8(output));
            return m.hasMatch();
        });
        return {m.captured(1).toInt(), m.captured(2).toInt()};
    }
    // Starts the simulator with these arguments.
    void StartFleet(const QStringList& arguments) {
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(Program("detector-sim"), arguments);
    }

    QProcess service, sim;
    QByteArray output;
};

} // namespace lk::test
