// The alert archive: its insert rate on SQLite and on PostgreSQL against a minimal loop of one
// prepared single-row insert in one transaction over the same rows on each database's own
// client library (both in each run), what it costs the window's thread per alert, and the
// console under a stream of alerts through its socket, window and archive, with the window's
// lag measured with the archive off and on.
#include "PgCluster.h"
#include "alerts/AlertWindow.h"
#include "alerts/EventFilter.h"
#include "app/AlertArchiveSink.h"
#include "logging/AlertArchiveSchema.h"
#include "logging/AlertArchiveTable.h"
#include "logging/LogDatabase.h"
#include "logging/SqliteLogSettings.h"
#include "messaging/Addresses.h"
#include "messaging/MessageCodec.h"
#include "messaging/MessageTypes.h"
#include "public/ConsoleDateTime.h"
#include "shell/MainWindow.h"

#include "public/GbkText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace lk;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 50000;
constexpr int kColumns = int(std::size(AlertArchiveSchema::kColumns));

// Alerts as a mixed fleet sends them: 15 detectors, sources in 40 subnets, 60 events, 96 raw
// bytes each.
std::vector<ArchivedAlert> MakeAlerts(int count) {
    std::mt19937 rng(42);
    auto pick = [&rng](quint32 lo, quint32 hi) {
        return std::uniform_int_distribution<quint32>(lo, hi)(rng);
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const quint32 wall = quint32(LocalWallClockSeconds());
    std::vector<ArchivedAlert> alerts;
    alerts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ArchivedAlert a;
        const quint32 event = pick(0, 59);
        a.receivedMs = now + i / 50;
        a.logDate = wall + quint32(i / 50);
        a.detector = HostToNet(0x0A0A0001u + pick(0, 14));
        a.detectorType = 1;
        a.ruleId = 10000 + event;
        a.groups = (event % 3 + 1) | ((event % 5 + 1) << 4) | ((event % 31 + 1) << 20);
        a.actions = 0x20001;
        a.actionState = 1;
        a.count = 1;
        a.src = HostToNet(0x3D000000u | pick(0, 39) << 16 | pick(1, 0xFFFE));
        a.srcPort = quint16(pick(1025, 65535));
        a.dst = HostToNet(0xC0A80100u | pick(2, 60));
        a.dstPort = 80;
        a.event = "\xC9\xA8\xC3\xE8 event " + QByteArray::number(event);
        a.srcMac = "00:0C:29:12:34:56";
        a.dstMac = "00:E0:4C:65:43:21";
        a.rawBase64 = QByteArray(96, char(i)).toBase64();
        a.filtered = (i % 97) == 0;
        alerts.push_back(std::move(a));
    }
    return alerts;
}

// A database of one back end for the benchmarks: a SQLite file in a temporary folder or a
// throwaway PostgreSQL cluster.
struct BenchDatabase {
    explicit BenchDatabase(bool postgres) {
        if (postgres) {
            cluster = std::make_unique<test::PgCluster>();
            if (!cluster->Ok()) {
                error = cluster->Error().toStdString();
                return;
            }
            connection = cluster->ConnectionString();
        } else {
            QDir(dir.path()).mkpath(QStringLiteral("log"));
            connection = QStringLiteral("Driver=QSQLITE;Database=log/archive.db;");
        }
        QDir(dir.path()).mkpath(QStringLiteral("etc"));
        QFile conf(dir.filePath(QStringLiteral("etc/db.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write("<c><defaultdatabase n=\"db\"/><db c=\"" + connection.toUtf8() + "\"/></c>");
        target = *DbTarget::Parse(connection, dir.path());
    }
    // A connection of the benchmark's own, with a fresh archive table.
    QSqlDatabase Fresh(const QString& name) {
        QSqlDatabase db = target.AddConnection(name);
        db.open();
        // The archive writer's own settings, so that both loops write the same file alike.
        if (target.kind == DbTarget::Kind::SQLite)
            SqliteLogSettings::Apply(db);
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS alerts"));
        AlertArchiveTable::Ensure(db, target.kind);
        return db;
    }

    QTemporaryDir dir;
    std::unique_ptr<test::PgCluster> cluster;
    QString connection;
    DbTarget target;
    std::string error;
};

// The minimal loop's rows: every value already in the form its back end takes as text.
std::vector<std::array<QByteArray, kColumns>> TextValues(const std::vector<ArchivedAlert>& rows,
                                                         bool postgres) {
    std::vector<std::array<QByteArray, kColumns>> values;
    values.reserve(rows.size());
    for (const ArchivedAlert& a : rows) {
        const QByteArray raw = QByteArray::fromBase64(a.rawBase64);
        values.push_back(
            {AlertArchiveTable::DateText(QDateTime::fromMSecsSinceEpoch(a.receivedMs)).toUtf8(),
             AlertArchiveTable::WallClockText(a.logDate).toUtf8(),
             "10.0.0.1",
             DottedFromNet(a.detector).toUtf8(),
             QByteArray::number(a.detectorType),
             QByteArray::number(a.ruleId),
             FromGbk(a.event).toUtf8(),
             QByteArray::number(a.groups),
             QByteArray::number(a.actions),
             QByteArray::number(a.actionState),
             QByteArray::number(a.count),
             QByteArray::number(a.groups & 3),
             DottedFromNet(a.src).toUtf8(),
             QByteArray::number(a.srcPort),
             DottedFromNet(a.dst).toUtf8(),
             QByteArray::number(a.dstPort),
             a.srcMac,
             a.dstMac,
             QByteArray::number(NetToHost(a.src)),
             QByteArray::number(NetToHost(a.dst)),
             postgres ? "\\x" + raw.toHex() : raw,
             QByteArray::number(a.filtered ? 1 : 0)});
    }
    return values;
}

QByteArray InsertSql(bool postgres) {
    QByteArray sql = "INSERT INTO alerts (";
    for (int c = 0; c < kColumns; ++c)
        sql += QByteArray(c ? "," : "") + AlertArchiveSchema::kColumns[c];
    sql += ") VALUES (";
    for (int c = 0; c < kColumns; ++c)
        sql += (c ? "," : "") + (postgres ? "$" + QByteArray::number(c + 1) : QByteArray("?"));
    return sql + ')';
}

// Which columns (in AlertArchiveSchema::kColumns order) hold integers, and which the raw bytes.
constexpr bool kIntegerColumn[kColumns] = {false, false, false, false, true,  true, false, true,
                                           true,  true,  true,  true,  false, true, false, true,
                                           false, false, true,  true,  false, true};
constexpr int kRawColumn = 20;

double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

struct LoopTime {
    double wall = -1;
    double cpu = 0;
};

// The minimal loop on SQLite's own interface: one prepared single-row insert, every value
// bound from ready bytes, all rows in one transaction.
LoopTime SqliteMinimalLoop(sqlite3* db, const std::vector<std::array<QByteArray, kColumns>>& rows) {
    LoopTime t;
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = InsertSql(false);
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        return t;
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool ok = true;
    for (const auto& row : rows) {
        for (int c = 0; c < kColumns; ++c) {
            const QByteArray& v = row[size_t(c)];
            if (kIntegerColumn[c])
                sqlite3_bind_int64(insert, c + 1, v.toLongLong());
            else if (c == kRawColumn)
                sqlite3_bind_blob(insert, c + 1, v.constData(), int(v.size()), SQLITE_STATIC);
            else
                sqlite3_bind_text(insert, c + 1, v.constData(), int(v.size()), SQLITE_STATIC);
        }
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    t.wall = std::chrono::duration<double>(Clock::now() - start).count();
    t.cpu = CpuSeconds() - cpu;
    sqlite3_finalize(insert);
    if (!ok)
        t.wall = -1;
    return t;
}

// The same on the PostgreSQL client library: PQprepare once, PQexecPrepared per row.
LoopTime PostgresMinimalLoop(PGconn* db,
                             const std::vector<std::array<QByteArray, kColumns>>& rows) {
    LoopTime t;
    PGresult* prepared = PQprepare(db, "minimal", InsertSql(true).constData(), kColumns, nullptr);
    const bool ready = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    if (!ready)
        std::fprintf(stderr, "minimal loop: %s\n", PQerrorMessage(db));
    PQclear(prepared);
    if (!ready)
        return t;
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    PQclear(PQexec(db, "BEGIN"));
    bool ok = true;
    const char* params[kColumns];
    int lengths[kColumns];
    for (const auto& row : rows) {
        for (int c = 0; c < kColumns; ++c) {
            params[c] = row[size_t(c)].constData();
            lengths[c] = int(row[size_t(c)].size());
        }
        PGresult* r = PQexecPrepared(db, "minimal", kColumns, params, lengths, nullptr, 0);
        if (ok && PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "minimal loop: %s\n", PQerrorMessage(db));
            ok = false;
        }
        PQclear(r);
    }
    PGresult* commit = PQexec(db, "COMMIT");
    ok = ok && PQresultStatus(commit) == PGRES_COMMAND_OK;
    PQclear(commit);
    t.wall = std::chrono::duration<double>(Clock::now() - start).count();
    t.cpu = CpuSeconds() - cpu;
    if (!ok)
        t.wall = -1;
    return t;
}

LoopTime MinimalLoop(BenchDatabase& base, const std::vector<ArchivedAlert>& alerts) {
    const bool postgres = base.target.kind == DbTarget::Kind::PostgreSQL;
    const auto rows = TextValues(alerts, postgres);
    LoopTime t;
    {
        QSqlDatabase db = base.Fresh(QStringLiteral("minimal"));
        const QVariant handle = db.driver()->handle();
        if (postgres && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                         qstrcmp(handle.typeName(), "pg_conn*") == 0))
            t = PostgresMinimalLoop(*static_cast<PGconn* const*>(handle.constData()), rows);
        else if (!postgres && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            t = SqliteMinimalLoop(*static_cast<sqlite3* const*>(handle.constData()), rows);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("minimal"));
    return t;
}

// Alerts posted to the archive until the worker has written them all: the archive's rate,
// against the minimal loop over the same rows in the same run.
void BM_ArchiveInsert(benchmark::State& state) {
    BenchDatabase base(state.range(0) == 1);
    if (!base.error.empty()) {
        state.SkipWithError(base.error.c_str());
        return;
    }
    const std::vector<ArchivedAlert> alerts = MakeAlerts(kRows);
    const LoopTime minimal = MinimalLoop(base, alerts);
    if (minimal.wall < 0) {
        state.SkipWithError("the minimal loop failed");
        return;
    }
    double archiveSeconds = 0, archiveCpu = 0;
    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        { QSqlDatabase db = base.Fresh(QStringLiteral("fresh")); }
        QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
        LogWorkerOptions options;
        options.archive = true;
        options.alertLimit = kRows;
        options.consoleAddress = QStringLiteral("10.0.0.1");
        auto logs = std::make_shared<LogDatabase>(options);
        logs->OpenAtStart(base.dir.path());
        const LogDatabaseWorker& worker = *logs->Current();
        while (worker.GetCounts().attempts == 0)
            QThread::msleep(1);
        state.ResumeTiming();
        const double cpu = CpuSeconds();
        const auto start = Clock::now();
        for (const ArchivedAlert& a : alerts)
            logs->PostAlert(a);
        while (worker.GetCounts().alertsWritten + worker.GetCounts().rejected < kRows)
            QThread::msleep(2);
        archiveSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        archiveCpu += CpuSeconds() - cpu;
        written += worker.GetCounts().alertsWritten;
        state.PauseTiming();
        logs->Finish(QDeadlineTimer(30000));
        state.ResumeTiming();
    }
    // Rates by the clock, and by processor time (what a machine shared with other work still
    // tells about the code).
    const double rate = double(written) / archiveSeconds;
    const double minimalRate = kRows / minimal.wall;
    state.counters["alerts_per_s"] = rate;
    state.counters["minimal_per_s"] = minimalRate;
    state.counters["ratio_to_minimal"] = rate / minimalRate;
    state.counters["alerts_per_cpu_s"] = double(written) / archiveCpu;
    state.counters["minimal_per_cpu_s"] = kRows / minimal.cpu;
    state.SetItemsProcessed(written);
}
BENCHMARK(BM_ArchiveInsert)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What the archive costs the window's thread for each alert: the sink copies the decoded
// record's values and queues them (the worker writes them meanwhile; the queue is let run empty
// every 20000 alerts so that none is left out past the limit).
void BM_ArchiveSinkReceive(benchmark::State& state) {
    BenchDatabase base(false);
    LogWorkerOptions options;
    options.archive = true;
    options.alertLimit = 40000;
    auto logs = std::make_shared<LogDatabase>(options);
    logs->OpenAtStart(base.dir.path());
    const LogDatabaseWorker& worker = *logs->Current();
    AlertArchiveSink sink(logs);
    AlertDecoder decoder;
    const QByteArray body =
        "Actions:131073\r\nActionState:1\r\nSrcIP:1023410177\r\nSrcPort:1234\r\n"
        "DestIP:3232235777\r\nDestPort:80\r\nSrcMac:00:0C:29:12:34:56\r\n"
        "DestMac:00:E0:4C:65:43:21\r\nGroups:1048593\r\nRuleID:10001\r\nLastTimes:1\r\n"
        "LogDate:1765500000\r\nMsel:0\r\nRawLen:96\r\nRawInfo:" +
        QByteArray(128, 'Q') + "\r\nMsg:\xC9\xA8\xC3\xE8 event 1\r\n\r\n";
    const AlertRecord& record = decoder.DecodeAlert(body);
    const AlertOrigin origin{HostToNet(0x0A0A0001u), 1};
    qint64 received = 0;
    for (auto _ : state) {
        sink.Receive(record, origin, 1, false);
        if (++received % 20000 == 0) {
            state.PauseTiming();
            while (worker.GetCounts().alertsPending > 0)
                QThread::msleep(1);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["dropped"] = double(logs->AlertsDropped());
    logs->Finish(QDeadlineTimer(30000));
}
BENCHMARK(BM_ArchiveSinkReceive)->Unit(benchmark::kMicrosecond);

// Microseconds of the steady clock since the benchmark started; the sender stamps each alert
// with it (in its action-state field) so the window can tell how long the alert took.
const Clock::time_point kEpoch = Clock::now();
quint32 NowMicros() {
    return quint32(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
}

// The alert window's intake: notes each alert's lag, then passes it on to the archive (if any).
class LagSink : public AlertSink {
public:
    explicit LagSink(std::shared_ptr<AlertSink> next) : next_(std::move(next)) {}
    void Receive(const AlertRecord& r, const AlertOrigin& o, int type, bool filtered) override {
        lags.push_back(NowMicros() - r.ActionState);
        if (next_)
            next_->Receive(r, o, type, filtered);
    }
    std::vector<quint32> lags;

private:
    std::shared_ptr<AlertSink> next_;
};

// The message service's stand-in on its own thread: takes the console's connection, then sends
// `count` alerts at `rate` per second (0: as fast as the socket takes them).
class AlertSender {
public:
    AlertSender(int count, int rate) : count_(count), rate_(rate) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        thread_ = std::thread([this] { Run(); });
        while (!listening_)
            std::this_thread::yield();
    }
    ~AlertSender() { thread_.join(); }
    quint16 port = 0;
    double sendSeconds = 0;

private:
    void Run() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, port);
        listening_ = true;
        // The console connects, drops that link and connects again to register: the link that
        // carries its registration is the one to send on.
        QTcpSocket* socket = nullptr;
        while (!socket) {
            if (!server.waitForNewConnection(30000))
                return;
            QTcpSocket* candidate = server.nextPendingConnection();
            if (candidate->waitForReadyRead(5000))
                socket = candidate;
        }
        MessageCodec codec;
        std::mt19937 rng(7);
        const QByteArray now = QByteArray::number(LocalWallClockSeconds());
        char frame[2048];
        QByteArray pending;
        const auto start = Clock::now();
        for (int i = 0; i < count_; ++i) {
            if (rate_ > 0) {
                const auto due = start + std::chrono::microseconds(qint64(i) * 1000000 / rate_);
                if (due > Clock::now()) {
                    Flush(socket, pending);
                    std::this_thread::sleep_until(due);
                }
            }
            const quint32 event = rng() % 60;
            const QByteArray body =
                "Actions:131073\r\nActionState:" + QByteArray::number(NowMicros()) + "\r\nSrcIP:" +
                QByteArray::number(0x3D000000u | (rng() % 40) << 16 | (rng() & 0xFFFF)) +
                "\r\nSrcPort:1234\r\nDestIP:" + QByteArray::number(0xC0A80100u | (rng() % 60)) +
                "\r\nDestPort:80\r\nSrcMac:00:0C:29:12:34:56\r\nDestMac:00:E0:4C:65:43:21\r\n"
                "Groups:" +
                QByteArray::number((event % 3 + 1) | ((event % 31 + 1) << 20)) +
                "\r\nRuleID:" + QByteArray::number(10000 + event) +
                "\r\nLastTimes:1\r\nLogDate:" + now +
                "\r\nMsel:0\r\nRawLen:96\r\nRawInfo:" + QByteArray(128, 'Q') +
                "\r\nMsg:\xC9\xA8\xC3\xE8 event " + QByteArray::number(event) + "\r\n\r\n";
            TOIHeader h;
            h.type = TOIType::Alert;
            h.msgid = quint32(i + 1);
            h.sip = 0x0A0A0001u + rng() % 15;
            h.sobj = ObjType::NetworkDetector;
            h.dip = 0x0A010203;
            h.dobj = ObjType::CentralConsole;
            h.data = body.constData();
            pending.append(frame, qsizetype(codec.EncodeText(h, sizeof frame, frame)));
            if (pending.size() > 32768)
                Flush(socket, pending);
        }
        Flush(socket, pending);
        sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        socket->waitForReadyRead(3000); // keep the link open until the console has read
    }
    static void Flush(QTcpSocket* socket, QByteArray& bytes) {
        if (bytes.isEmpty())
            return;
        socket->write(bytes);
        while (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(1000);
        bytes.clear();
    }

    int count_;
    int rate_;
    std::thread thread_;
    std::atomic<bool> listening_{false};
};

// Runs the event loop as the program does, sleeping while there is nothing to do (a loop that
// spun would take a processor from the sender and the archive), until `done` or two minutes
// after `start`.
template <typename Done> void WaitUntil(Done done, Clock::time_point start) {
    QTimer tick;
    tick.start(2);
    while (!done() && Clock::now() - start < std::chrono::seconds(120))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The console (main window, its alert window in the severity view) under a stream of alerts
// from its socket: Arg 0 the archive off, 1 on (SQLite). Counters: the window's intake rate,
// the lag from sending to the window's intake (median, 99th percentile, maximum), and with the
// archive on the rate at which the alerts reach the database. Rate 0 floods; a fixed rate
// shows the lag of a window that keeps up.
void BM_ConsoleFlood(benchmark::State& state) {
    const bool archive = state.range(0) == 1;
    const int rate = int(state.range(1));
    const int count = rate == 0 ? 40000 : rate * 3;
    BenchDatabase base(false);
    double intakeRate = 0, dbRate = 0;
    std::vector<quint32> lags;
    for (auto _ : state) {
        LogWorkerOptions options;
        options.archive = true;
        options.alertLimit = count;
        auto logs = std::make_shared<LogDatabase>(options);
        logs->OpenAtStart(base.dir.path());
        auto lagSink =
            std::make_shared<LagSink>(archive ? std::make_shared<AlertArchiveSink>(logs) : nullptr);
        ShellSeams seams;
        seams.makeAlertPane = [lagSink] {
            auto filters = std::make_shared<EventFilterList>();
            filters->Append({9999, QStringLiteral("-"), 0, 0});
            return new AlertWindow(AlertWindowSeams{filters, {}, {}, {}, {}, lagSink});
        };
        seams.showTip = [](QWidget*, const QString&) { return false; };
        seams.exitPauseMs = 0;
        MainWindow form(base.dir.path(), std::move(seams));
        form.resize(1200, 800);
        form.show();
        AlertSender sender(count, rate);
        form.SetServicePort(sender.port);
        const auto start = Clock::now();
        form.DeferredStart();
        WaitUntil([&] { return lagSink->lags.size() >= size_t(count); }, start);
        const double intakeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        intakeRate += double(lagSink->lags.size()) / intakeSeconds;
        if (archive) {
            const LogDatabaseWorker& worker = *logs->Current();
            WaitUntil([&] { return worker.GetCounts().alertsWritten >= count; }, start);
            dbRate += double(worker.GetCounts().alertsWritten) /
                      std::chrono::duration<double>(Clock::now() - start).count();
        }
        lags.insert(lags.end(), lagSink->lags.begin(), lagSink->lags.end());
        form.Link().Disconnect();
        logs->Finish(QDeadlineTimer(30000));
    }
    std::sort(lags.begin(), lags.end());
    auto at = [&lags](double q) {
        return lags.empty() ? 0.0 : double(lags[size_t(q * double(lags.size() - 1))]) / 1000.0;
    };
    const double n = double(state.iterations());
    state.counters["intake_per_s"] = intakeRate / n;
    if (archive)
        state.counters["db_per_s"] = dbRate / n;
    state.counters["lag_p50_ms"] = at(0.5);
    state.counters["lag_p99_ms"] = at(0.99);
    state.counters["lag_max_ms"] = at(1.0);
}
BENCHMARK(BM_ConsoleFlood)
    ->ArgNames({"archive", "rate"})
    ->Args({0, 5000})
    ->Args({1, 5000})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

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
