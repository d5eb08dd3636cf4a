#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <sys/resource.h>

namespace lk::test {

// Tests that need an event loop share one application object.
inline void EnsureApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "larkspur-test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Keeps events flowing until the condition holds or the (generous) limit passes.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QDeadlineTimer until(limitMs);
    while (!done()) {
        if (until.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Processor time the whole process has used so far, user and system, in milliseconds.
inline qint64 ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace lk::test
