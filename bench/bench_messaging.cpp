// Alert frames in 4 KiB reads: scanner -> header decode -> dispatch -> 16 body values,
// against a baseline that only finds each frame's terminator in the same bytes.
#include "messaging/FrameScanner.h"
#include "messaging/MessageCodec.h"
#include "messaging/MessageTypes.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>

using namespace lk;

namespace {

// Builds a stream of `frames` alert frames with a fixed seed of 7, so every run encodes the same
// bytes. Each frame is encoded into a 1024-byte buffer and appended whole.
std::string AlertStream(size_t frames) {
    std::mt19937 rng(7);
    MessageCodec encoder;
    std::string stream;
    char out[1024];
    for (size_t i = 0; i < frames; ++i) {
        // Body lines are "Key:value" pairs ended by CRLF. The random draws vary the event id,
        // groups, source address and port, and destination address. Time grows by one per frame.
        const std::string body =
            "EventId:" + std::to_string(10000 + rng() % 400) +
            "\r\nGroups:" + std::to_string(rng() % 0x3F00000) +
            "\r\nSrcIp:" + std::to_string(0x0A000000u + rng() % 65536) +
            "\r\nSrcPort:" + std::to_string(1024 + rng() % 60000) +
            "\r\nDstIp:" + std::to_string(0xC0A80000u + rng() % 256) +
            "\r\nDstPort:80\r\nSrcMac:00-1A-2B-3C-4D-5E\r\n"
            "DstMac:00-0C-29-AA-BB-CC\r\nTime:" +
            std::to_string(1765500000 + i) +
            "\r\nLastTimes:1\r\nActions:131072\r\nRawLen:48\r\nProtocol:6\r\nFlags:24\r\n"
            "Message:R0VUIC9zY3JpcHRzLy4uJWMxJTFjLi4vd2lubnQvc3lzdGVtMzIvY21kLmV4ZQ==\r\nExtra:-"
            "\r\n";
        TOIHeader h;
        h.type = TOIType::Alert;
        h.msgid = quint32(i);
        h.sip = 0x0A0A0001;
        h.sobj = ObjType::NetworkDetector;
        h.dip = 0x7F000001;
        h.dobj = ObjType::CentralConsole;
        h.data = body.c_str();
        // EncodeText returns the count of bytes written into out, and exactly that many are
        // appended. h.data points into body, which lives until the end of this loop turn.
        const size_t n = encoder.EncodeText(h, sizeof out, out);
        stream.append(out, n);
    }
    return stream;
}

// The function-local static builds the 20000 frames once, on first call. Both benchmarks then scan
// identical bytes.
const std::string& Stream() {
    static const std::string s = AlertStream(20000);
    return s;
}

// Feeding 4096-byte slices makes frames straddle slice ends, so the scanner has to carry partial
// frames from one Feed call to the next.
constexpr size_t kRead = 4096;

void BM_ScanDecodeDispatch(benchmark::State& state) {
    const std::string& s = Stream();
    MessageCodec codec;
    BodyValues values;
    size_t frames = 0;
    unsigned long long checksum = 0;
    // The Alert handler splits the body into values and adds the first value to checksum.
    // DoNotOptimize keeps checksum live, so the split cannot be dropped.
    codec.RegisterHandler({TOIType::Alert, [&](const TOIHeader* h, int) {
                               values.Split(h->data, Body::Alert.lines, Body::Alert.limit);
                               checksum += values.Number(0);
                               return 0;
                           }});
    // Each complete frame goes through SetText, DecodeHeader and Dispatch in that order, because
    // Dispatch routes by the header just decoded.
    FrameScanner scanner([&](const char* m, size_t) {
        codec.SetText(m);
        codec.DecodeHeader();
        codec.Dispatch();
        ++frames;
    });
    for (auto _ : state) {
        // min(kRead, remaining) shortens the last slice so the feed stays inside the stream. For a
        // 10000-byte stream, the third feed is 1808 bytes.
        for (size_t pos = 0; pos < s.size(); pos += kRead)
            scanner.Feed(s.data() + pos, std::min(kRead, s.size() - pos));
    }
    benchmark::DoNotOptimize(checksum);
    // kIsRate divides the frame total, summed over all iterations, by elapsed time, giving frames
    // per second.
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_BaselineTerminatorSearch(benchmark::State& state) {
    const std::string& s = Stream();
    size_t frames = 0;
    for (auto _ : state) {
        const char* p = s.data();
        const char* end = s.data() + s.size();
        // The baseline only counts CRLFCRLF terminators. Each hit moves p past the four matched
        // bytes, so no terminator is counted twice. memmem is a GNU/BSD extension, not standard C.
        while (const void* hit = memmem(p, size_t(end - p), "\r\n\r\n", 4)) {
            ++frames;
            p = static_cast<const char*>(hit) + 4;
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_ScanDecodeDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineTerminatorSearch)->Unit(benchmark::kMillisecond);

// Prints the two rates and their ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Takes the frames_per_s counter of each run. A run whose name contains "Baseline" goes to
    // baseline_ and any other run to codec_. A later run overwrites an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            const auto it = r.counters.find("frames_per_s");
            if (it == r.counters.end())
                continue;
            if (r.benchmark_name().find("Baseline") != std::string::npos)
                baseline_ = it->second;
            else
                codec_ = it->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The line is printed only when both rates are positive. For example, baseline 2,000,000
        // and codec 500,000 frames/s print ratio 4.0.
        if (baseline_ > 0 && codec_ > 0)
            std::printf(
                "codec frames/s: %.0f  baseline frames/s: %.0f  ratio baseline/codec: %.1f\n",
                codec_, baseline_, baseline_ / codec_);
    }

private:
    double baseline_ = 0, codec_ = 0;
};

} // namespace

// A hand-written main replaces BENCHMARK_MAIN so the RatioReporter can be handed to
// RunSpecifiedBenchmarks.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
