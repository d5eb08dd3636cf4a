// The detector window under load: reports applied per second with 200 detectors in the table
// and every chart fed, and the cost of recomputing the detector commands' states.
#include "detectors/DetectorConsole.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorWindow.h"
#include "shell/MainActions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// Stands in for the main window: each SendRequest returns the next value of `sent` (1, 2, 3, ...),
// the last detector count text is kept in `count`, it always reports itself linked, and it gives
// null for the dialog parent and main object.
class QuietConsole : public lk::DetectorConsole {
public:
    quint32 SendRequest(quint32, qint32, quint32, const QByteArray&) override { return ++sent; }
    void PostToMain(int, const lk::DetectorKey&, qint64) override {}
    void SendToMain(int, const lk::DetectorKey&, qint64) override {}
    quint32 OwnAddress() const override { return 0x0A000001; }
    bool Linked() const override { return true; }
    void ShowDetectorCount(const QString& text) override { count = text; }
    void SetCurrentDetector(const lk::DetectorKey&) override {}
    lk::DetectorKey CurrentDetector() const override { return {}; }
    QString AppPath() const override { return QStringLiteral("/nonexistent"); }
    const lk::MainActions* Actions() const override { return &actions; }
    void WriteSystemLog(int, const QString&) override {}
    bool OpenWebPage(const QUrl&) override { return true; }
    bool StartCompanion(const QString&) override { return true; }
    void ShowHelpTopic(int) override {}
    QWidget* DialogParent() const override { return nullptr; }
    QObject* MainObject() const override { return nullptr; }

    QObject owner;
    // Declared after `owner`, so `owner` is built before it and destroyed after it.
    lk::MainActions actions{&owner};
    quint32 sent = 0;
    QString count;
};

constexpr int kDetectors = 200;

// Address of detector `i` in network order, one above the base, so i = 0 gives 0x0A140001 in host
// order.
quint32 Address(int i) {
    return lk::HostToNet(0x0A140000u + quint32(i) + 1);
}

// A window with 200 detectors (one in three a second object type at the same host), shown
// offscreen, every chart with its full 15 series.
struct Fleet {
    QuietConsole console;
    // Holds a reference to `console`, which is declared first and so outlives the window.
    lk::DetectorWindow pane{console};
    Fleet() {
        pane.resize(1000, 600);
        pane.show();
        for (int i = 0; i < kDetectors; ++i) {
            // For i = 2, 5, ... 197 (66 rows) the second type is placed at the previous row's
            // address, e.g. i = 5 uses Address(4).
            const int type = i % 3 == 2 ? 4 : 1;
            const quint32 address = Address(i % 3 == 2 ? i - 1 : i);
            pane.OnStatus({address, type, {quint32(i % 100), 40, 0, 1000, 0}});
            pane.OnInfo({address, type, 7, 0x0A000001, "2.0.9", "2026-11-20", "default"});
            lk::TrafficReport traffic{address, type, {}};
            pane.OnTraffic(traffic);
        }
        // Pending events, painting from show() included, run here before any timing starts.
        QCoreApplication::processEvents();
    }
};

void BM_StatusReports(benchmark::State& state) {
    Fleet fleet;
    int i = 0;
    for (auto _ : state) {
        const int n = i++ % kDetectors;
        // Row n gets the same address and type that Fleet gave it, so each report carries a key
        // already fed.
        fleet.pane.OnStatus({Address(n % 3 == 2 ? n - 1 : n),
                             n % 3 == 2 ? 4 : 1,
                             {quint32(i % 100), 50, 0, 900, 0}});
        if (i % 50 == 0)
            QCoreApplication::processEvents(); // the views repaint now and then
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusReports)->Unit(benchmark::kMicrosecond);

void BM_TrafficReports(benchmark::State& state) {
    Fleet fleet;
    fleet.pane.ShowPage(4); // a traffic chart on screen
    lk::TrafficReport report{0, 1, {}};
    int i = 0;
    for (auto _ : state) {
        const int n = i++ % kDetectors;
        report.address = Address(n);
        // Every value changes with `i`, so no two successive reports carry the same numbers.
        for (size_t v = 0; v < report.values.size(); ++v)
            report.values[v] = quint32(i + int(v));
        fleet.pane.OnTraffic(report);
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrafficReports)->Unit(benchmark::kMicrosecond);

void BM_UpdateActionStates(benchmark::State& state) {
    Fleet fleet;
    fleet.pane.Table().SelectRow(kDetectors - 1); // the last row: the longest scans
    fleet.pane.OnStopNotice({Address(kDetectors - 2), 4});
    // The row is selected again after the stop notice, so the timed calls see the selection as it
    // stands after that notice.
    fleet.pane.Table().SelectRow(kDetectors - 1);
    for (auto _ : state)
        fleet.pane.UpdateActionStates(fleet.console.actions);
}
BENCHMARK(BM_UpdateActionStates)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Set unconditionally, even if the variable is already set, and before QApplication, which
    // picks its platform when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs after QApplication, so the benchmark library parses the arguments left after Qt has
    // taken its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
