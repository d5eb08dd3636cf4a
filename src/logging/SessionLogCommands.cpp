/*
 * Connects the main window's session data signal and the clear-session command to the shared log.
 * Each lambda holds its own shared_ptr to the log, and connections_ is the receiver, so the
 * connections end with this object.
 */
#include "logging/SessionLogCommands.h"

#include "shell/CommandAction.h"
#include "shell/ConsoleHandlers.h"
#include "shell/MainWindow.h"

namespace lk {

void SessionLogCommands::Connect(MainWindow& window) {
    QObject::connect(&window.Reports(), &ConsoleHandlers::sessionDataReceived, &connections_,
                     [log = log_](const QByteArray& body) { log->AppendSessionRecord(body); });
    if (CommandAction* clear = window.Command(QStringLiteral("MenuClearSession")))
        QObject::connect(clear, &CommandAction::approved, &connections_,
                         [log = log_] { log->ClearXmlLog(); });
}

} // namespace lk
