// Log output and login costs: a session record appended to the log file (flushed to disk
// each time), the well-formedness check alone, one system log row queued for SQLite, and one
// password check against the stored hash.
#include "ScribeFile.h"
#include "ScribeText.h"
#include "accounts/core/StoredPassword.h"
#include "logging/LogDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

const QByteArray kRecord =
    "<session seq=\"1\" time=\"1765500000\" src=\"10.0.0.1:34567\" dst=\"192.168.1.2:80\">"
    "<data>" +
    QByteArray(900, 'x') + "</data></session>";

void BM_SessionRecordCheck(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scribe::IsWellFormedFragment(kRecord));
    state.SetBytesProcessed(int64_t(state.iterations()) * kRecord.size());
}
BENCHMARK(BM_SessionRecordCheck);

void BM_SessionRecordAppend(benchmark::State& state) {
    QTemporaryDir dir;
    scribe::ScribeFile file;
    file.Initialize(dir.filePath(QStringLiteral("tcpsession.xml")), 2);
    file.SetDescribe("<!-- bench -->");
    for (auto _ : state)
        benchmark::DoNotOptimize(file.Append(kRecord));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionRecordAppend)->Unit(benchmark::kMicrosecond);

// The caller's cost of one system log row: the row is queued and the log database's own
// thread writes it to SQLite meanwhile (the queue is let run empty every thousand rows, so no
// row is left out past its limit).
void BM_SysLogWriteSqlite(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("etc"));
    QFile conf(dir.filePath(QStringLiteral("etc/db.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write("<c><defaultdatabase n=\"db\"/><db c=\"Driver=QSQLITE;Database=syslog.db\"/></c>");
    conf.close();
    auto logs = std::make_shared<lk::LogDatabase>();
    if (!logs->OpenAtStart(dir.path())) {
        state.SkipWithError("no SQLite");
        return;
    }
    const std::unique_ptr<lk::SystemLogStore> store = logs->OpenStore(dir.path());
    const lk::LogDatabaseWorker& worker = *logs->Current();
    lk::SysLogEntry entry;
    entry.message = QStringLiteral("控制台退出运行");
    qint64 posted = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->Write(entry));
        if (++posted % 1000 == 0) {
            state.PauseTiming();
            while (worker.GetCounts().sysLogPending > 0)
                QThread::msleep(1);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["dropped"] = double(worker.GetCounts().sysLogDropped);
}
BENCHMARK(BM_SysLogWriteSqlite)->Unit(benchmark::kMicrosecond);

void BM_PasswordHashCheck(benchmark::State& state) {
    const QString hash = lk::StoredPassword::MakeHash(QStringLiteral("s3cret-pass"));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            lk::StoredPassword::VerifyHash(hash, QStringLiteral("s3cret-pass")));
}
BENCHMARK(BM_PasswordHashCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
