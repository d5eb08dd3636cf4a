// The log analysis program on a generated archive of 10 million alerts (SQLite, the default
// back end): the newest page, the same page filtered by a source block, an older page deep in
// the archive, the top-10 summary over one day and its ratio to the same SQL run alone, and
// the export of one day. The archive is generated once into build/bench-data (one transaction,
// one prepared statement, indexes made afterwards) and reused by later runs.
// TALLYGLASS_BENCH_ROWS sets another size (a file of its own).
#include "logging/AlertArchiveSchema.h"
#include "tallyglass/ArchiveReader.h"
#include "tallyglass/ArchiveSql.h"
#include "tallyglass/CsvWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

using namespace tallyglass;

constexpr qint64 kDefaultRows = 10'000'000;
// Ninety days of alerts, as the archive keeps by default.
const QDateTime kFirstDay(QDate(2026, 1, 1), QTime(0, 0));
constexpr qint64 kSpanSeconds = 90LL * 24 * 3600;
const QDate kSummaryDay(2026, 3, 15);

// The environment variable is used only when it parses as a positive integer. Otherwise the size
// is 10 million.
qint64 RowCount() {
    bool ok = false;
    const qint64 rows = qEnvironmentVariable("TALLYGLASS_BENCH_ROWS").toLongLong(&ok);
    return ok && rows > 0 ? rows : kDefaultRows;
}

// The row count is part of the file name, so each size keeps an archive file of its own.
QString ArchivePath() {
    return QStringLiteral(LARKSPUR_BENCH_DATA_DIR "/tallyglass-%1.db").arg(RowCount());
}

// A xorshift generator with shifts 13, 7 and 17. The fixed nonzero seed makes every generated
// archive identical.
class Random {
public:
    quint64 Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Below takes Next() modulo n, so n must be nonzero. Every call here passes a positive bound.
    quint32 Below(quint32 n) { return quint32(Next() % n); }

private:
    quint64 state_ = 0x9E3779B97F4A7C15ull;
};

// Formats a host-order 32-bit address as a dotted quad. 16 bytes fits the longest form plus its
// NUL.
void Dotted(char* out, size_t size, quint32 host) {
    std::snprintf(out, size, "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                  host & 0xFF);
}

// Runs sql and prints SQLite's message to stderr on failure. sqlite3_free is given the message, or
// null when there is none.
bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "bench_tallyglass: %s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
}

// Sources: mostly 10.0.0.0/12 with a few busy hosts, some 172.16.0.0/12, a tail of others.
quint32 SourceAddress(Random& r) {
    const quint32 kind = r.Below(100);
    if (kind < 5)
        return 0x0A030700u + r.Below(8); // a handful of noisy scanners in 10.3.7.0/24
    if (kind < 75)
        return 0x0A000000u | (r.Below(16) << 16) | r.Below(65536);
    if (kind < 95)
        return 0xAC100000u | r.Below(1u << 20);
    return 0x01000000u + r.Below(0xDF000000u);
}

bool Generate(const QString& path, qint64 rows) {
    // Rows go into path.partial, which is renamed only on success. An interrupted run leaves
    // nothing at path for Archive() to take as complete.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    std::fprintf(stderr, "bench_tallyglass: generating %lld alerts into %s (once)\n",
                 static_cast<long long>(rows), QFile::encodeName(path).constData());
    QElapsedTimer timer;
    timer.start();
    // Journal and sync are off and the cache is set to -262144, meaning 262144 KiB (256 MiB). All
    // rows are inserted inside the single BEGIN/COMMIT.
    bool ok = Exec(db, "PRAGMA journal_mode=OFF") && Exec(db, "PRAGMA synchronous=OFF") &&
              Exec(db, "PRAGMA cache_size=-262144") &&
              Exec(db, lk::AlertArchiveSchema::kCreateSqlite) && Exec(db, "BEGIN");
    QStringList columns;
    QStringList marks;
    for (const char* column : lk::AlertArchiveSchema::kColumns) {
        columns << QLatin1String(column);
        marks << QStringLiteral("?");
    }
    // The column list and placeholders both come from kColumns, so the binds below must follow
    // kColumns' order.
    const QByteArray insert = QStringLiteral("INSERT INTO alerts (%1) VALUES (%2)")
                                  .arg(columns.join(u','), marks.join(u','))
                                  .toUtf8();
    sqlite3_stmt* statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert.constData(), -1, &statement, nullptr) == SQLITE_OK;
    Random random;
    char raw[48];
    for (size_t i = 0; i < sizeof raw; ++i)
        raw[i] = char("GET /index.html HTTP/1.1\r\nHost: example\r\n\0\x01\x02\xFF"[i % 44]);
    static const int kPorts[] = {80, 443, 22, 21, 25, 53, 3389, 8080};
    QByteArray day;
    qint64 dayNumber = -1;
    for (qint64 i = 0; ok && i < rows; ++i) {
        // Rows are spread evenly over the span, plus up to 59 s of jitter. With 10M rows, i = 5M
        // gives second 3,888,000 plus jitter, which is day 45.
        const qint64 second = i * kSpanSeconds / rows + random.Below(60);
        // The day string is rebuilt only when the day number changes, not on every row.
        if (second / 86400 != dayNumber) {
            dayNumber = second / 86400;
            day = kFirstDay.addDays(dayNumber).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        }
        const qint64 inDay = second % 86400;
        char logdate[32];
        std::snprintf(logdate, sizeof logdate, "%sT%02lld:%02lld:%02lld", day.constData(),
                      static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                      static_cast<long long>(inDay % 60));
        const quint32 src = SourceAddress(random);
        const quint32 dst = 0xC0A80000u | random.Below(4096);
        // The nested draw skews toward low rule ids: the inner bound is 1-500 and the outer draw
        // falls below it, so 10000 is far more common than 10499. The inner + 1 keeps the bound
        // nonzero.
        const quint32 rule = 10000 + random.Below(1 + random.Below(500));
        const quint32 groups = (rule % 4) | ((rule % 5 + 1) << 4);
        char srcText[16], dstText[16], detector[16], event[48];
        Dotted(srcText, sizeof srcText, src);
        Dotted(dstText, sizeof dstText, dst);
        Dotted(detector, sizeof detector, 0x0A0A000Bu + random.Below(20));
        std::snprintf(event, sizeof event, "Event %u 'probe' \"x\"", rule);
        // c counts bind positions from 1, as SQLite numbers them. Each helper increments c before
        // binding.
        int c = 0;
        auto text = [&](const char* value) {
            // SQLITE_TRANSIENT makes SQLite copy the text, because these buffers are reused on the
            // next row.
            sqlite3_bind_text(statement, ++c, value, -1, SQLITE_TRANSIENT);
        };
        auto number = [&](qint64 value) { sqlite3_bind_int64(statement, ++c, value); };
        // In the order of kColumns.
        text(logdate);
        text(logdate);
        text("10.10.0.1");
        text(detector);
        number(1);
        number(rule);
        text(event);
        number(groups);
        number(0x20001);
        number(0);
        number(1 + random.Below(5));
        number(groups & 3);
        text(srcText);
        number(1024 + random.Below(64512));
        text(dstText);
        number(kPorts[random.Below(8)]);
        text("00-11-22-33-44-55");
        text("66-77-88-99-AA-BB");
        number(src);
        number(dst);
        // raw is bound SQLITE_STATIC, since the buffer stays unchanged and alive until the
        // statement is finalized.
        sqlite3_bind_blob(statement, ++c, raw, int(sizeof raw), SQLITE_STATIC);
        number(random.Below(20) == 0 ? 1 : 0);
        // Each row is stepped and then reset. Any failure sets ok false, which ends the loop and
        // the later steps.
        ok = sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK;
    }
    sqlite3_finalize(statement);
    ok = ok && Exec(db, "COMMIT");
    std::fprintf(stderr, "bench_tallyglass: rows in %.1f s\n", timer.elapsed() / 1000.0);
    // Indexes are created after the load, so the inserts do not update them row by row.
    for (const char* index : lk::AlertArchiveSchema::kIndexes)
        ok = ok && Exec(db, index);
    sqlite3_close(db);
    std::fprintf(stderr, "bench_tallyglass: with indexes in %.1f s\n", timer.elapsed() / 1000.0);
    return ok && QFile::rename(partial, path);
}

// The archive, opened read-only as the program opens it; generated on first use.
QSqlDatabase& Archive() {
    // The static is set up once. On failure it holds a default, unopened QSqlDatabase, so every
    // benchmark sees isOpen false and skips.
    static QSqlDatabase db = [] {
        const QString path = ArchivePath();
        if (!QFile::exists(path) && !Generate(path, RowCount()))
            return QSqlDatabase();
        QSqlDatabase d =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        d.setDatabaseName(path);
        // The connection is opened read-only.
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!d.open())
            return QSqlDatabase();
        return d;
    }();
    return db;
}

bool ArchiveReady(benchmark::State& state) {
    if (Archive().isOpen())
        return true;
    state.SkipWithError("no archive");
    return false;
}

// rows and more are overwritten on each read, so the rows counter reports the size of the last
// page.
void ReadPages(benchmark::State& state, const AlertFilter& filter, const PageRequest& request) {
    if (!ArchiveReady(state))
        return;
    ArchiveReader reader(Archive(), lk::DbTarget::Kind::SQLite);
    QList<AlertListRow> rows;
    bool more = false;
    for (auto _ : state) {
        if (!reader.ReadPage(filter, request, rows, more)) {
            state.SkipWithError(reader.Error().toUtf8().constData());
            return;
        }
    }
    state.counters["rows"] = double(rows.size());
}

void BM_NewestPage(benchmark::State& state) {
    // The newest 200 rows with no filter.
    ReadPages(state, {}, {PageMove::Newest, {}, 200});
}
BENCHMARK(BM_NewestPage)->Unit(benchmark::kMillisecond);

// Blocks that hold many rows (a /16 of the busy range, the scanners' /24) and one that holds
// few (a /16 of the public tail).
void BM_NewestPageSourceBlock(benchmark::State& state) {
    // state.range(0) takes values 0 to 2 from DenseRange and picks the block, which also becomes
    // the run's label.
    static const char16_t* const kBlocks[] = {u"10.3.0.0/16", u"10.3.7.0/24", u"1.2.0.0/16"};
    AlertFilter filter;
    filter.src = AddressRange::Parse(kBlocks[state.range(0)]);
    state.SetLabel(QString::fromUtf16(kBlocks[state.range(0)]).toStdString());
    ReadPages(state, filter, {PageMove::Newest, {}, 200});
}
BENCHMARK(BM_NewestPageSourceBlock)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A page half-way into the archive: a keyset page costs no more for lying deep.
void BM_OlderPageMidway(benchmark::State& state) {
    if (!ArchiveReady(state))
        return;
    // The cursor is the timestamp half-way through the span, paired with 1, and the page asks for
    // the 200 rows older than it.
    const QDateTime midway = kFirstDay.addSecs(kSpanSeconds / 2);
    ReadPages(state, {},
              {PageMove::Older, {midway.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), 1}, 200});
}
BENCHMARK(BM_OlderPageMidway)->Unit(benchmark::kMillisecond);

// The filter covers kSummaryDay from 00:00:00 to 23:59:59.
AlertFilter SummaryDay() {
    AlertFilter day;
    day.from = QDateTime(kSummaryDay, QTime(0, 0));
    day.to = QDateTime(kSummaryDay, QTime(23, 59, 59));
    return day;
}

// The same statements with their values, rows stepped through and their values read, nothing
// else.
bool RunAlone(const std::vector<BoundSql>& statements) {
    for (const BoundSql& s : statements) {
        // A forward-only query does not keep fetched rows for moving backwards.
        QSqlQuery q(Archive());
        q.setForwardOnly(true);
        if (!q.prepare(s.sql))
            return false;
        for (const QVariant& v : s.values)
            q.addBindValue(v);
        if (!q.exec())
            return false;
        // Reading value(0) on each row makes every row actually fetched.
        while (q.next())
            benchmark::DoNotOptimize(q.value(0));
    }
    return true;
}

void BM_SummaryOneDay(benchmark::State& state) {
    if (!ArchiveReady(state))
        return;
    ArchiveReader reader(Archive(), lk::DbTarget::Kind::SQLite);
    const AlertFilter day = SummaryDay();
    AlertSummary summary;
    for (auto _ : state) {
        if (!reader.ReadSummary(day, summary)) {
            state.SkipWithError(reader.Error().toUtf8().constData());
            return;
        }
    }
    state.counters["alerts"] = double(summary.total);
}
BENCHMARK(BM_SummaryOneDay)->Unit(benchmark::kMillisecond);

void BM_SummarySqlAlone(benchmark::State& state) {
    if (!ArchiveReady(state))
        return;
    // The statements are built once, before the loop, so only their execution is timed.
    const std::vector<BoundSql> statements =
        ArchiveSql(lk::DbTarget::Kind::SQLite).Summary(SummaryDay());
    for (auto _ : state) {
        if (!RunAlone(statements)) {
            state.SkipWithError("statement failed");
            return;
        }
    }
}
BENCHMARK(BM_SummarySqlAlone)->Unit(benchmark::kMillisecond);

// Both in turns in one run: the ratio of the summary to its SQL alone.
void BM_SummaryRatio(benchmark::State& state) {
    if (!ArchiveReady(state))
        return;
    ArchiveReader reader(Archive(), lk::DbTarget::Kind::SQLite);
    const AlertFilter day = SummaryDay();
    const std::vector<BoundSql> statements = ArchiveSql(lk::DbTarget::Kind::SQLite).Summary(day);
    AlertSummary summary;
    qint64 summaryNs = 0;
    qint64 aloneNs = 0;
    QElapsedTimer timer;
    // Both paths are timed in each iteration, one after the other, so warm caches favour neither
    // side.
    for (auto _ : state) {
        timer.start();
        const bool ok = reader.ReadSummary(day, summary);
        summaryNs += timer.nsecsElapsed();
        timer.start();
        const bool alone = RunAlone(statements);
        aloneNs += timer.nsecsElapsed();
        if (!ok || !alone) {
            state.SkipWithError("statement failed");
            return;
        }
    }
    state.counters["summary_ms"] = double(summaryNs) / 1e6 / double(state.iterations());
    state.counters["sql_alone_ms"] = double(aloneNs) / 1e6 / double(state.iterations());
    // The ratio is summary time over SQL-alone time. For example, 12 ms against 10 ms gives 1.2.
    // It is 0 when no alone time was recorded.
    state.counters["ratio"] = aloneNs ? double(summaryNs) / double(aloneNs) : 0.0;
}
// A fixed five iterations, since each one runs the day's summary twice.
BENCHMARK(BM_SummaryRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportOneDay(benchmark::State& state) {
    if (!ArchiveReady(state))
        return;
    ArchiveReader reader(Archive(), lk::DbTarget::Kind::SQLite);
    const AlertFilter day = SummaryDay();
    qint64 rows = 0;
    for (auto _ : state) {
        // Output goes to /dev/null, so the timing covers reading and CSV formatting but not a real
        // file write.
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        CsvWriter csv(sink);
        if (!reader.Export(day, csv, rows)) {
            state.SkipWithError(reader.Error().toUtf8().constData());
            return;
        }
    }
    // rows holds the last export's count, so the rate assumes every iteration exported that many
    // rows.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportOneDay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Exits with 1 if any command-line flag was not recognised.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
