// Alerts relayed from 50 detectors through toi-service to one console, against a plain
// loopback byte pump that moves the same frames. Counters: relayed alerts per second, the
// pump's rate, their ratio, and the service's peak resident memory.
#include "common/Frame.h"
#include "detector-sim/AlertFactory.h"
#include "messaging/MessageTypes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// environ is passed to posix_spawn so the service inherits this process's environment.
extern char** environ;

namespace {

using namespace lk;
using namespace lk::tools;

// 50 detectors times 400 alerts gives 20000 alerts per pass, the count that alerts_per_s and
// frame_bytes divide by.
constexpr int kDetectors = 50;
constexpr int kAlertsPerDetector = 400;

// Opens a TCP connection to a loopback port, or returns -1 if connect fails. TCP_NODELAY sends
// each small frame without waiting to coalesce it with later writes.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Loops because write may take only part of the buffer. Returns false on an error or a zero-byte
// write, leaving the rest unsent.
bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Reads until `total` bytes have arrived (or the peer is gone).
size_t Drain(int fd, size_t total) {
    // One 64 KiB buffer per thread is reused across calls. Each read is capped at total - got, so
    // no bytes past the expected total are consumed.
    static thread_local std::vector<char> buf(1 << 16);
    size_t got = 0;
    while (got < total) {
        const ssize_t r = ::read(fd, buf.data(), std::min(buf.size(), total - got));
        if (r <= 0)
            break;
        got += size_t(r);
    }
    return got;
}

// Reads one frame's worth: up to and including the terminator.
void ReadReply(int fd) {
    // Reads one byte at a time so nothing after the terminator is taken from the socket. On EOF or
    // error it returns early and discards the partial reply.
    std::string s;
    char c;
    while (s.size() < 4 || s.compare(s.size() - 4, 4, "\r\n\r\n") != 0) {
        if (::read(fd, &c, 1) != 1)
            return;
        s += c;
    }
}

// Builds a Register frame with an empty body, with the destination address set equal to the source
// address.
QByteArray Registration(quint32 sip, qint32 sobj) {
    TOIHeader h;
    h.type = TOIType::Register;
    h.msgid = 1;
    h.sip = sip;
    h.sobj = sobj;
    h.dip = sip;
    h.dobj = ObjType::IdsChannel;
    return FrameEncoder().Encode(h, {});
}

// The alert stream of each detector, encoded once.
std::vector<QByteArray> MakeStreams(size_t& totalBytes) {
    // Alerts cycle through these three events by i % 3.
    const QList<RuleEvent> events = {{10001, 0x100033, "WEB-CGI phf access"},
                                     {10002, 0x300045, "FTP SITE EXEC overflow"},
                                     {10003, 0x2043, "portscan TCP SYN"}};
    std::vector<QByteArray> streams;
    totalBytes = 0;
    FrameEncoder encoder;
    for (int d = 0; d < kDetectors; ++d) {
        // Each detector gets its own source address, counting up by d, and its own seed, d + 1.
        // The streams therefore differ from each other but are the same on every run. The address
        // matches the one the detector registers with in BM_RelayAlerts.
        const quint32 ip = 0x0A0A0001u + quint32(d);
        Rng rng(quint32(d) + 1);
        AlertFactory factory(ip);
        QByteArray s;
        for (int i = 0; i < kAlertsPerDetector; ++i) {
            TOIHeader h;
            h.type = TOIType::Alert;
            h.msgid = quint32(i);
            h.sip = ip;
            h.sobj = ObjType::NetworkDetector;
            h.dip = 0x0A010203;
            h.dobj = ObjType::CentralConsole;
            // Timestamps advance by one per alert within a detector's stream.
            s += encoder.Encode(h, factory.Network(events[i % 3], rng, 1700000000u + quint32(i)));
        }
        totalBytes += size_t(s.size());
        streams.push_back(s);
    }
    return streams;
}

// Sends every stream from its own connection at once; returns when the reader has it all.
double Pass(const std::vector<int>& senders, const std::vector<QByteArray>& streams, int reader,
            size_t total) {
    // The clock starts before the sender threads are created, so thread start-up is part of the
    // measured pass.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (size_t i = 0; i < senders.size(); ++i)
        threads.emplace_back(
            [&, i] { WriteAll(senders[i], streams[i].constData(), size_t(streams[i].size())); });
    // The reader drains on this thread while the senders write concurrently, so the reader's
    // socket buffer keeps emptying and the senders are not left blocked on a full connection.
    const size_t got = Drain(reader, total);
    for (auto& t : threads)
        t.join();
    // Any shortfall, such as the peer closing early, turns the pass into -1, which the benchmark
    // reports as lost bytes.
    if (got != total)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The service as a child process; its first line names the ports.
struct Service {
    pid_t pid = -1;
    int consolePort = 0, detectorPort = 0;

    bool Start() {
        // The service binary is looked up in this executable's own directory, found through
        // /proc/self/exe.
        const auto exe =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "toi-service";
        int out[2];
        if (::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child's stdout goes into the pipe and its stderr to /dev/null.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        std::string path = exe.string();
        // Port 0 for both listeners lets the service pick free ports. The service reports them on
        // its first stdout line.
        const char* argv[] = {path.c_str(), "--console-port", "0",         "--detector-port",
                              "0",          "--max-backlog",  "268435456", nullptr};
        const int rc =
            posix_spawn(&pid, path.c_str(), &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        if (rc != 0)
            return false;
        std::string line;
        char c;
        // Reads byte by byte up to the first newline. Start succeeds only if sscanf fills both
        // ports.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        return std::sscanf(line.c_str(), "toi-service listening: console-port %d detector-port %d",
                           &consolePort, &detectorPort) == 2;
    }
    // VmHWM in /proc/<pid>/status is the process's peak resident set size in kB. Returns 0 if the
    // key is not found or the file cannot be read.
    long PeakKb() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long value = 0;
        while (status >> key)
            if (key == "VmHWM:" && status >> value)
                return value;
        return 0;
    }
    // Sends SIGTERM, then waits so the child is reaped before the benchmark moves on.
    ~Service() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// A plain relay of bytes: everything the senders write goes to the one reader.
struct Pump {
    int listener = -1, port = 0, reader = -1;
    std::vector<int> inputs;
    std::thread thread;

    // Binds to loopback port 0, then reads back the port the kernel chose.
    bool Start() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener, 64) != 0)
            return false;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        return true;
    }
    // Accepts the reader, then the senders, then moves bytes until every sender has closed.
    void Run(int senders) {
        // Connections are accepted in arrival order, so the first client to connect becomes the
        // reader. BM_RelayAlerts connects pumpReader before any sender for this reason.
        reader = ::accept(listener, nullptr, nullptr);
        for (int i = 0; i < senders; ++i)
            inputs.push_back(::accept(listener, nullptr, nullptr));
        // The copy loop runs on its own thread so Run can return once every connection is
        // accepted.
        thread = std::thread([this] {
            std::vector<pollfd> fds;
            for (int fd : inputs)
                fds.push_back({fd, POLLIN, 0});
            std::vector<char> buf(1 << 16);
            size_t open = fds.size();
            // poll waits without timeout, and the loop ends once every input has closed. Closed
            // entries are set to fd -1, which poll skips.
            while (open > 0 && ::poll(fds.data(), fds.size(), -1) > 0) {
                for (pollfd& p : fds) {
                    // POLLHUP is included so a closed sender is read once more. That read returns
                    // 0 and the sender is closed.
                    if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP)))
                        continue;
                    const ssize_t r = ::read(p.fd, buf.data(), buf.size());
                    if (r <= 0) {
                        ::close(p.fd);
                        p.fd = -1;
                        --open;
                    } else {
                        WriteAll(reader, buf.data(), size_t(r));
                    }
                }
            }
        });
    }
    // The join waits for the copy thread, which ends only after every sender has closed. All
    // sender sockets must therefore be closed before a Pump is destroyed.
    ~Pump() {
        if (thread.joinable())
            thread.join();
        if (reader >= 0)
            ::close(reader);
        ::close(listener);
    }
};

void BM_RelayAlerts(benchmark::State& state) {
    size_t total = 0;
    const std::vector<QByteArray> streams = MakeStreams(total);

    Service service;
    if (!service.Start()) {
        state.SkipWithError("toi-service did not start (build it next to this benchmark)");
        return;
    }
    std::vector<int> detectors;
    // Each detector registers and waits for its reply before the next one connects. All 50 are
    // registered before any alert is sent.
    for (int d = 0; d < kDetectors; ++d) {
        const int fd = Connect(service.detectorPort);
        const QByteArray reg = Registration(0x0A0A0001u + quint32(d), ObjType::NetworkDetector);
        WriteAll(fd, reg.constData(), size_t(reg.size()));
        ReadReply(fd);
        detectors.push_back(fd);
    }
    // The console registers last, with the same address the alerts carry as their destination.
    const int console = Connect(service.consolePort);
    const QByteArray reg = Registration(0x0A010203, ObjType::CentralConsole);
    WriteAll(console, reg.constData(), size_t(reg.size()));
    ReadReply(console);

    Pump pump;
    pump.Start();
    // Run blocks in accept, so it runs on its own thread while this thread connects the reader
    // first and then the 50 senders.
    std::thread acceptor([&] { pump.Run(kDetectors); });
    const int pumpReader = Connect(pump.port);
    std::vector<int> pumpSenders;
    for (int d = 0; d < kDetectors; ++d)
        pumpSenders.push_back(Connect(pump.port));
    // After the join, every pump connection has been accepted and the copy thread is running.
    acceptor.join();

    double relaySeconds = 0, pumpSeconds = 0;
    // Each iteration runs one relay pass and one pump pass over the same streams. Only the relay
    // time is reported as the iteration time, because the benchmark uses manual time.
    for (auto _ : state) {
        const double r = Pass(detectors, streams, console, total);
        const double p = Pass(pumpSenders, streams, pumpReader, total);
        if (r < 0 || p < 0) {
            state.SkipWithError("a pass lost bytes");
            break;
        }
        relaySeconds += r;
        pumpSeconds += p;
        state.SetIterationTime(r);
    }
    // Total alerts moved per side. For example, 3 iterations give 60000 alerts, which are divided
    // by the summed seconds of each side.
    const double alerts = double(kDetectors) * kAlertsPerDetector * double(state.iterations());
    state.counters["alerts_per_s"] = alerts / relaySeconds;
    state.counters["pump_alerts_per_s"] = alerts / pumpSeconds;
    // A value below 1 means the relay is slower than the pump. For example, a 0.2 s pump and a 0.8
    // s relay give 0.25.
    state.counters["relay_to_pump"] = pumpSeconds / relaySeconds;
    state.counters["service_peak_kb"] = double(service.PeakKb());
    // The average encoded frame size: total stream bytes over 20000 frames.
    state.counters["frame_bytes"] = double(total) / (kDetectors * kAlertsPerDetector);
    // The senders are closed here, before the Pump goes out of scope, so its destructor's join can
    // finish.
    for (int fd : pumpSenders)
        ::close(fd);
    ::close(pumpReader);
    for (int fd : detectors)
        ::close(fd);
    ::close(console);
}
// MinTime counts the manual times set by SetIterationTime, so the run continues until relay passes
// add up to 2 s.
BENCHMARK(BM_RelayAlerts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
