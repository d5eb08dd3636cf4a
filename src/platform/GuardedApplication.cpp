/*
 * Wraps every event delivery in try/catch, so an escaping exception is counted, written to the
 * debug log and stderr, and turned into an unhandled event instead of ending the program.
 */
#include "platform/GuardedApplication.h"

#include "platform/DebugLog.h"

#include <QEvent>
#include <cstdio>
#include <exception>

namespace lk {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(receiver, event, e.what());
    } catch (...) {
        Report(receiver, event, "unknown exception");
    }
    // Reached only after a catch: the failed event counts as not handled.
    return false;
}

void GuardedApplication::Report(const QObject* receiver, const QEvent* event, const char* what) {
    ++caught_;
    const QString text = QStringLiteral("event %1 for %2 ended by an error: %3")
                             .arg(int(event->type()))
                             .arg(receiver ? receiver->objectName() : QString())
                             .arg(QString::fromLocal8Bit(what));
    DebugLog::Write(text);
    std::fprintf(stderr, "larkspur: %s\n", text.toLocal8Bit().constData());
}

} // namespace lk
