// detector-sim: a fleet of simulated detectors for the TOI message service.
#include "common/Ipv4.h"
#include "common/SignalQuit.h"
#include "common/ToolLog.h"
#include "detector-sim/DetectorFleet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace lk::tools;

namespace {

// The demo rule library of an installation (next to bin/) or of the source tree.
QString DefaultRulesPath() {
    // Prefers the library installed in share beside the binary's parent folder, checked at run
    // time; otherwise it falls back to the source-tree path compiled into the binary.
    const QString relative = QStringLiteral("share/template/default.template");
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../") + relative;
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(LARKSPUR_SOURCE_DIR) + '/' + relative;
}

// Prints the message with the program name and exits with status 2, so any bad option or
// unreadable input ends the run before a host is created.
[[noreturn]] void Fail(const QString& text) {
    std::fprintf(stderr, "detector-sim: %s\n", qPrintable(text));
    std::exit(2);
}

// Parses the option as a double and fails the run unless it lies in the inclusive range; e.g.
// --port 0 fails against 1..65535. Integer options cast the result, dropping any fraction, so
// 2500.7 ms becomes 2500.
double Number(const QCommandLineParser& p, const QCommandLineOption& o, double min, double max) {
    bool ok = false;
    const double v = p.value(o).toDouble(&ok);
    if (!ok || v < min || v > max)
        Fail(QStringLiteral("--%1: expected a number from %2 to %3")
                 .arg(o.names().first())
                 .arg(min)
                 .arg(max));
    return v;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("detector-sim"));
    ToolLog::SetProgram(QStringLiteral("detector-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs a fleet of simulated detectors against the TOI message service: status, traffic,\n"
        "system log and alert reports, and the answers to the console's commands.\n"
        "Object types: 1 network, 4 firewall adapter, 5, 8, 9, 11, 12, 13, 16 intranet.\n"
        "Platforms: 3 Win2k, 6 Linux, 7 *BSD (and the other platform codes)."));
    parser.addHelpOption();
    // Only options given a value name take a value and a default; the others are plain switches,
    // tested with isSet.
    auto opt = [&parser](const char* name, const char* help, const char* valueName = nullptr,
                         const QString& def = {}) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromUtf8(help));
        if (valueName) {
            o.setValueName(QString::fromLatin1(valueName));
            o.setDefaultValue(def);
        }
        parser.addOption(o);
        return o;
    };
    // A default-constructed SimOptions supplies the defaults shown in --help, so they always match
    // the fields' initial values.
    const SimOptions d;
    const auto host = opt("host", "Address of the message service.", "address", d.serviceHost);
    const auto port =
        opt("port", "The service's detector port.", "port", QString::number(d.servicePort));
    const auto detector =
        opt("detector", "One detector: ADDRESS,TYPE,PLATFORM[,RATE] (repeatable).", "config");
    const auto scenario =
        opt("scenario", "File of detectors, one 'ADDRESS TYPE PLATFORM [RATE]' a line.", "file");
    const auto fleet = opt("fleet",
                           "A mixed fleet of N detectors from 10.10.0.1 (default 6 when no other "
                           "detectors are given).",
                           "n");
    const auto rules = opt("rules", "Rule library (template file) for the event pool.", "file",
                           DefaultRulesPath());
    const auto seed = opt("seed", "Seed of every random choice.", "n", QString::number(d.seed));
    const auto rate = opt("alert-rate", "Alerts per second per detector (0.0167 = one a minute).",
                          "rate", QString::number(d.alertsPerSecond));
    const auto status = opt("status-interval", "Milliseconds between status reports.", "ms",
                            QString::number(d.statusIntervalMs));
    const auto traffic = opt("traffic-interval", "Milliseconds between traffic reports.", "ms",
                             QString::number(d.trafficIntervalMs));
    const auto master = opt("master",
                            "Main console address the detectors report (default: the first console "
                            "that talks to them).",
                            "address");
    const auto version = opt(
        "rule-version", "Rule version the detectors start with (default: the library's).", "text");
    const auto sandbox = opt("sandbox", "Folder holding one sandbox per detector host.", "dir",
                             QDir::tempPath() + QStringLiteral("/larkspur-detector-sim"));
    const auto restart = opt("restart-delay", "Milliseconds a restarted host stays away.", "ms",
                             QString::number(d.restartDelayMs));
    const auto reconnect = opt("reconnect-delay", "Milliseconds between connection attempts.", "ms",
                               QString::number(d.reconnectDelayMs));
    const auto session = opt("session-limit", "Longest TCP session recording, seconds.", "s",
                             QString::number(d.sessionLimitSeconds));
    // Each fault option defaults to 0, which switches that fault off.
    const auto drop = opt("drop-replies", "Fault: fraction of replies never sent (0..1).",
                          "fraction", QStringLiteral("0"));
    const auto delay = opt("delay-replies", "Fault: hold every reply back this many milliseconds.",
                           "ms", QStringLiteral("0"));
    const auto noAck = opt("no-announce-ack", "Fault: never acknowledge file announcements.");
    const auto disconnect = opt("disconnect-rate", "Fault: random disconnects per host and minute.",
                                "n", QStringLiteral("0"));
    const auto verbose = opt("verbose", "Log requests that are ignored or dropped, too.");
    parser.process(app);

    SimOptions o;
    o.serviceHost = parser.value(host);
    o.servicePort = quint16(Number(parser, port, 1, 65535));
    QString why;
    // Detectors accumulate in order: each --detector first, then the scenario file, then the mixed
    // fleet; the first bad entry ends the run.
    for (const QString& text : parser.values(detector)) {
        auto config = FleetConfig::ParseDetector(text, &why);
        if (!config)
            Fail(QStringLiteral("--detector %1: %2").arg(text, why));
        o.detectors.append(*config);
    }
    if (parser.isSet(scenario)) {
        QFile file(parser.value(scenario));
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read ") + file.fileName());
        auto configs = FleetConfig::ParseScenario(QString::fromUtf8(file.readAll()), &why);
        if (!configs)
            Fail(file.fileName() + ": " + why);
        o.detectors += *configs;
    }
    // The mixed fleet is added whenever --fleet is given, even alongside other detectors, and with
    // 6 detectors when no option named any.
    if (parser.isSet(fleet) || o.detectors.isEmpty())
        o.detectors +=
            FleetConfig::Mixed(parser.isSet(fleet) ? int(Number(parser, fleet, 1, 4000)) : 6);
    // The seed may cover the whole 32-bit range, 0 to 4294967295.
    o.seed = quint32(Number(parser, seed, 0, 4294967295.0));
    o.alertsPerSecond = Number(parser, rate, 0, 100000);
    // Report intervals below 100 ms are refused, and the reconnect delay must be at least 10 ms,
    // while a restart delay of 0 is allowed.
    o.statusIntervalMs = int(Number(parser, status, 100, 3600000));
    o.trafficIntervalMs = int(Number(parser, traffic, 100, 3600000));
    o.restartDelayMs = int(Number(parser, restart, 0, 3600000));
    o.reconnectDelayMs = int(Number(parser, reconnect, 10, 3600000));
    o.sessionLimitSeconds = int(Number(parser, session, 1, 99999));
    o.faults.dropReplies = Number(parser, drop, 0, 1);
    o.faults.delayRepliesMs = int(Number(parser, delay, 0, 600000));
    o.faults.ignoreAnnouncements = parser.isSet(noAck);
    o.faults.disconnectsPerMinute = Number(parser, disconnect, 0, 600);
    // An unparsable address ends the run; without the option the field stays empty.
    if (parser.isSet(master)) {
        const auto a = ParseDotted(parser.value(master));
        if (!a)
            Fail(QStringLiteral("--master: not an address"));
        o.masterConsole = *a;
    }
    o.ruleVersion = parser.value(version);
    o.sandboxRoot = parser.value(sandbox);
    o.rulesPath = parser.value(rules);
    ToolLog::SetVerbose(parser.isSet(verbose));

    // The library must load and hold at least one active rule with an event name; otherwise the
    // detectors would have nothing to report.
    auto pool = EventPool::FromTemplate(o.rulesPath, &why);
    if (!pool)
        Fail(QStringLiteral("cannot load the rule library: ") + why);
    if (pool->Empty())
        Fail(o.rulesPath + QStringLiteral(": no active rule with an event name"));
    // The sandbox root is created up front, and each host's sandbox lives in a subfolder named
    // after its dotted address.
    if (!QDir().mkpath(o.sandboxRoot))
        Fail(QStringLiteral("cannot create ") + o.sandboxRoot);

    // Counted before the pool is moved into the shared pointer handed to the fleet.
    const int events = pool->NetworkCount();
    DetectorFleet sim(o, std::make_shared<const EventPool>(std::move(*pool)));
    std::printf("detector-sim: %d detectors on %d hosts -> %s:%u, rules %s (%d network events), "
                "sandbox %s\n",
                int(o.detectors.size()), int(sim.Hosts().size()), qPrintable(o.serviceHost),
                unsigned(o.servicePort), qPrintable(o.rulesPath), events,
                qPrintable(o.sandboxRoot));
    // Flushed so that the summary appears at once, even when stdout is a pipe.
    std::fflush(stdout);
    // Hosts start connecting once the event loop runs, and the process exit status comes from that
    // loop.
    sim.Start();
    QuitOnTerminationSignals();
    return app.exec();
}
