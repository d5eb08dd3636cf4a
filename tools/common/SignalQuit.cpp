/*
 * Connects the platform's termination-signal watcher to the event loop's quit; the watcher belongs
 * to the application and is connected before it is installed.
 */
#include "common/SignalQuit.h"

#include "platform/TerminationSignals.h"

#include <QCoreApplication>

namespace lk::tools {

void QuitOnTerminationSignals() {
    auto* watcher = new TerminationSignals(QCoreApplication::instance());
    QObject::connect(watcher, &TerminationSignals::terminationRequested,
                     QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    watcher->Install();
}

} // namespace lk::tools
