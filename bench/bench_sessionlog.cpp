// The session viewer's reads of the session log: a whole file when it opens, and what one
// append costs while following (independent of what the file already holds).
#include "sv/SessionLogReader.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray kHead =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!-- vgk v2 log file -->\n<root>";

// Each record is a self-closing session element. data holds the base64 payload and len the
// payload's unencoded length. seq * 7919 varies the cookie so records differ.
QByteArray Record(int seq) {
    const QByteArray payload = "GET /index.html HTTP/1.1\r\nHost: 10.1.1.5\r\nCookie: s=" +
                               QByteArray::number(seq * 7919) + "\r\n\r\n";
    return "\n<session seq=\"" + QByteArray::number(seq) +
           "\" time=\"1765600000\" src=\"10.10.0.11:1034\" dst=\"10.1.1.5:80\" len=\"" +
           QByteArray::number(payload.size()) + "\" data=\"" + payload.toBase64() + "\"/>";
}

// Records are numbered 1 to records and placed between kHead and the closing root tag.
QByteArray File(int records) {
    QByteArray file = kHead;
    for (int i = 1; i <= records; ++i)
        file += Record(i);
    return file + "\n</root>\n";
}

void WholeFile(benchmark::State& state) {
    const QByteArray file = File(int(state.range(0)));
    for (auto _ : state) {
        const sv::SessionLogRead read = sv::SessionLogReader::Parse(file);
        benchmark::DoNotOptimize(read.records.size());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
    state.counters["records/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(WholeFile)->Arg(1000)->Arg(10000);

void OneAppend(benchmark::State& state) {
    // Record 10001 plus the closing tag: the bytes a follower sees after 10000 records.
    const QByteArray rest = Record(10001) + "\n</root>\n";
    for (auto _ : state) {
        // ParseFrom is given only the head and the appended bytes, so the timed work does not grow
        // with the records written before.
        const sv::SessionLogRead read = sv::SessionLogReader::ParseFrom(kHead, rest, 3'000'000);
        benchmark::DoNotOptimize(read.records.size());
    }
}
BENCHMARK(OneAppend);

} // namespace

BENCHMARK_MAIN();
