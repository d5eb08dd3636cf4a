// toi-service: the TOI message service for consoles and detectors on this machine.
#include "common/SignalQuit.h"
#include "common/ToolLog.h"
#include "toi-service/TOIService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace lk::tools;

// Exit codes: 2 for bad option values, 1 when a port cannot be opened, otherwise the result of the
// event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("toi-service"));
    ToolLog::SetProgram(QStringLiteral("toi-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Relays TOI messages between consoles and detectors on the loopback "
                       "interface. Prints the ports it listens on, one line, when ready."));
    parser.addHelpOption();
    const QCommandLineOption consolePort(
        QStringLiteral("console-port"),
        QStringLiteral("Port for consoles (default %1; 0 picks a free one).")
            .arg(ServiceOptions::kConsolePort),
        QStringLiteral("port"), QString::number(ServiceOptions::kConsolePort));
    const QCommandLineOption detectorPort(
        QStringLiteral("detector-port"),
        QStringLiteral("Port for detectors (default %1; 0 picks a free one).")
            .arg(ServiceOptions::kDetectorPort),
        QStringLiteral("port"), QString::number(ServiceOptions::kDetectorPort));
    const QCommandLineOption refuse(QStringLiteral("refuse-consoles"),
                                    QStringLiteral("Refuse every console registration (type 5)."));
    const QCommandLineOption backlog(
        QStringLiteral("max-backlog"),
        QStringLiteral("Bytes that may wait unsent to one peer before it is disconnected "
                       "(default %1).")
            .arg(PeerLink::kDefaultBacklogBytes),
        QStringLiteral("bytes"), QString::number(PeerLink::kDefaultBacklogBytes));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every frame, not only connections."));
    parser.addOptions({consolePort, detectorPort, refuse, backlog, verbose});
    // process() prints the help text or a parse error and ends the program by itself.
    parser.process(app);

    ServiceOptions options;
    bool ok1 = false, ok2 = false, ok3 = false;
    const uint cp = parser.value(consolePort).toUInt(&ok1);
    const uint dp = parser.value(detectorPort).toUInt(&ok2);
    options.backlogBytes = parser.value(backlog).toLongLong(&ok3);
    // Each value must parse and fit: --console-port 70000 parses but exceeds 65535 and exits with
    // 2, and so does a backlog below 4096 bytes.
    if (!ok1 || !ok2 || !ok3 || cp > 65535 || dp > 65535 || options.backlogBytes < 4096) {
        std::fprintf(stderr, "toi-service: bad port or backlog value\n");
        return 2;
    }
    // The ports are narrowed to 16 bits only after the range check, so no port wraps around.
    options.consolePort = quint16(cp);
    options.detectorPort = quint16(dp);
    options.refuseConsoles = parser.isSet(refuse);
    ToolLog::SetVerbose(parser.isSet(verbose));

    TOIService service(options);
    QString error;
    if (!service.Listen(&error)) {
        std::fprintf(stderr, "toi-service: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    // The ports are read back from the listeners, so with 0 the line shows the ports that were
    // actually chosen.
    std::printf("toi-service listening: console-port %u detector-port %u\n",
                unsigned(service.ConsolePort()), unsigned(service.DetectorPort()));
    // Flushed at once because stdout to a pipe is fully buffered, and this line is what tells a
    // reader that the service is ready.
    std::fflush(stdout);
    QuitOnTerminationSignals();
    // Connections are accepted and frames relayed only from here on, since the servers' signals
    // are delivered by this event loop.
    const int rc = app.exec();
    // Stats read after the loop still include links that were open at quit, because their counters
    // are added live.
    const ServiceStats s = service.Stats();
    ToolLog::Line(QStringLiteral("stopped: %1 frames relayed, %2 malformed, %3 oversized, %4 "
                                 "unroutable, %5 peers over bound")
                      .arg(s.relayed)
                      .arg(s.malformed)
                      .arg(s.oversized)
                      .arg(s.unroutable)
                      .arg(s.overBound));
    return rc;
}
