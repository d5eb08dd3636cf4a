// The alert path from a decoded frame to a shown row, with the window's view attached
// (offscreen), and the rebuild of a full tree on a grouping switch.
#include "alerts/AlertWindow.h"
#include "alerts/EventFilter.h"
#include "messaging/Addresses.h"
#include "public/ConsoleDateTime.h"

#include <QApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace lk;

// Alerts as a mixed fleet sends them: 15 detectors, sources in 40 subnets, 60 events.
QList<AlertMessage> MakeAlerts(int count) {
    std::mt19937 rng(42);
    auto pick = [&rng](quint32 lo, quint32 hi) {
        return std::uniform_int_distribution<quint32>(lo, hi)(rng);
    };
    const QByteArray now = QByteArray::number(LocalWallClockSeconds());
    QList<AlertMessage> alerts;
    for (int i = 0; i < count; ++i) {
        const quint32 event = pick(0, 59);
        const quint32 groups = (event % 3 + 1) | ((event % 5 + 1) << 4) | ((event % 31 + 1) << 20);
        QByteArray b;
        b += "Actions:131073\r\nActionState:1\r\nSrcIP:" +
             QByteArray::number(0x3D000000u | pick(0, 39) << 16 | pick(1, 0xFFFE)) +
             "\r\nSrcPort:" + QByteArray::number(pick(1025, 65535)) +
             "\r\nDestIP:" + QByteArray::number(0xC0A80100u | pick(2, 60)) +
             "\r\nDestPort:80\r\nSrcMac:00:0C:29:12:34:56\r\nDestMac:00:E0:4C:65:43:21\r\nGroups:" +
             QByteArray::number(groups) + "\r\nRuleID:" + QByteArray::number(10000 + event) +
             "\r\nLastTimes:1\r\nLogDate:" + now +
             "\r\nMsel:0\r\nRawLen:96\r\nRawInfo:" + QByteArray(128, 'Q') +
             "\r\nMsg:\xC9\xA8\xC3\xE8 event " + QByteArray::number(event) + "\r\n\r\n";
        alerts.append(AlertMessage{HostToNet(0x0A0A0001u + pick(0, 14)), 1, b});
    }
    return alerts;
}

struct Window {
    Window() : filters(std::make_shared<EventFilterList>()), w(AlertWindowSeams{filters, {}}) {
        filters->Append({9999, "-", 0, 0}); // one rule that never matches, so the check runs
        w.SetLimits(15, 100);
        w.resize(1000, 600);
        w.show();
    }
    std::shared_ptr<EventFilterList> filters;
    AlertWindow w;
};

void BM_AlertToRow(benchmark::State& state) {
    Window window;
    window.w.SetGrouping(int(state.range(0)) == 0 ? 1 : 0);
    window.w.SetGrouping(int(state.range(0)));
    const QList<AlertMessage> alerts = MakeAlerts(4096);
    qsizetype i = 0;
    for (auto _ : state) {
        window.w.OnAlert(alerts[i++ & 4095]);
        // A 12000-byte read of the socket holds about sixteen alert frames; the event loop
        // (painting included) runs between reads.
        if ((i & 15) == 0)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = window.w.Board().StoredCount();
}
BENCHMARK(BM_AlertToRow)->Arg(0)->Arg(2)->Arg(5)->Arg(6)->MinTime(2.0);

// A full tree of service groups (30 groups of up to 100 rows) regrouped into the given mode.
void BM_ModeSwitchFullTree(benchmark::State& state) {
    Window window;
    const QList<AlertMessage> alerts = MakeAlerts(4096);
    qsizetype i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.w.SetGrouping(4);
        for (int n = 0; n < 6000; ++n)
            window.w.OnAlert(alerts[i++ & 4095]);
        QCoreApplication::processEvents();
        state.counters["before"] = window.w.Board().StoredCount();
        state.ResumeTiming();
        window.w.SetGrouping(int(state.range(0)));
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = window.w.Board().StoredCount();
}
BENCHMARK(BM_ModeSwitchFullTree)->Arg(0)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
