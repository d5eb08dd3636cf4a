/*
 * Routes SIGTERM and SIGINT through a socket pair. The handler writes each signal number as one
 * byte into a nonblocking end. A QSocketNotifier on the other end wakes the event loop, which
 * reads all pending bytes and emits terminationRequested once per byte. The descriptors and
 * previous handlers are globals because the handler can reach nothing else, so only one object can
 * be installed at a time.
 */
#include "platform/TerminationSignals.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lk {

namespace {
// The OS handler can reach nothing but these: [0] is written by the handler, [1] read by
// the notifier. One installation per process.
int g_fds[2] = {-1, -1};
struct sigaction g_previousTerm;
struct sigaction g_previousInt;

void OnSignal(int signalNumber) {
    // write may change errno; restoring it leaves the interrupted code's errno as it was.
    const int savedErrno = errno;
    const unsigned char b = static_cast<unsigned char>(signalNumber);
    // Non-blocking: with the pair full a signal is already pending, so dropping is fine.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &b, 1);
    errno = savedErrno;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() {
    Uninstall();
}

bool TerminationSignals::Install() {
    if (notifier_)
        return true;
    // Open descriptors mean another object is installed.
    if (g_fds[0] >= 0)
        return false;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return false;
    g_fds[0] = fds[0];
    g_fds[1] = fds[1];
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Drain);

    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &g_previousTerm);
    ::sigaction(SIGINT, &sa, &g_previousInt);
    return true;
}

void TerminationSignals::Drain() {
    QByteArray received;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(g_fds[1], buffer, sizeof buffer);
        // The read end is nonblocking, so 0 or -1 (EAGAIN) means the pair is empty.
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    for (const char b : received)
        emit terminationRequested(int(static_cast<unsigned char>(b)));
}

void TerminationSignals::Uninstall() {
    if (!notifier_)
        return;
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    ::sigaction(SIGINT, &g_previousInt, nullptr);
    delete notifier_;
    notifier_ = nullptr;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

} // namespace lk
