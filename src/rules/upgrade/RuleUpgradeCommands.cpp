/*
 * Links the rule upgrade to the main window. Window messages start an upgrade or a roll-back, or
 * carry the transfer worker's announcement to the main thread. The report handler's
 * acknowledgement signals go to the FileTransfer. Failures that escape an upgrade are shown in an
 * error message box.
 */
#include "rules/upgrade/RuleUpgradeCommands.h"

#include "detectors/DetectorConsole.h"
#include "detectors/UpgradeChoice.h"
#include "messaging/ConsoleErrors.h"
#include "messaging/MessageCatalog.h"
#include "platform/EventLoopWait.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "rules/files/RuleTypes.h"
#include "shell/ConsoleHandlers.h"
#include "shell/MainWindow.h"

namespace lk {

namespace {
void ShowFailure(const QString& text) {
    MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption), text,
                               MessageBox::Icon::Error, MessageBox::Ok);
}
} // namespace

RuleUpgradeCommands::RuleUpgradeCommands(DetectorCommands& commands, DetectorConsole& console,
                                         std::function<DetectorLink*()> link,
                                         std::function<DetectorTable*()> table)
    : console_(console), upgrade_(commands, console, std::move(link), std::move(table)) {}

void RuleUpgradeCommands::Connect(MainWindow& window) {
    // With connections_ as the context, these connections end when this object is destroyed, so
    // the lambdas never run on a destroyed this.
    QObject::connect(&window, &MainWindow::commandMessage, &connections_,
                     [this](const WindowMessage& m) { OnWindowMessage(m); });
    QObject::connect(&window.Reports(), &ConsoleHandlers::transferAcknowledged, &connections_,
                     [this] { upgrade_.Transfer().OnTransferAcknowledged(); });
    QObject::connect(&window.Reports(), &ConsoleHandlers::blockAcknowledged, &connections_,
                     [this] { upgrade_.Transfer().OnBlockAcknowledged(); });
}

void RuleUpgradeCommands::OnWindowMessage(const WindowMessage& m) {
    switch (m.Number()) {
    case WM_AGENT_RULEUPGRADE: {
        // Any asker other than the timer counts as the operator, which brings up the template
        // dialog and the waiting box.
        const bool byOperator = UpgradeAsker(m.Second()) != UpgradeAsker::Timer;
        if (!byOperator && EventLoopWait::InProgress()) {
            // An automatic upgrade would run inside another command's wait and hold it up;
            // the detector window's timer asks again on its next tick.
            console_.upgradeRunning = false;
            break;
        }
        // Set before each upgrade, so the worker's announcements come back to the current main
        // object as window message 1154.
        upgrade_.Transfer().mainObject = console_.MainObject();
        try {
            upgrade_.UpgradeDetectorRules(FromMessageKey(m.Key()), byOperator);
        } catch (const RuleException& e) {
            ShowFailure(e.Text());
        } catch (const ConsoleError& e) {
            ShowFailure(e.Text());
        }
        break;
    }
    case WM_TRANSFER_ANNOUNCE:
        // The first field carries the target host number and the payload carries the announcement
        // body, as posted by FileTransfer's announce callback.
        upgrade_.Transfer().Announce(quint32(m.First()), m.Payload().toByteArray());
        break;
    case WM_AGENT_ROLLBACK:
        upgrade_.RollbackRules(FromMessageKey(m.Key()));
        break;
    default:
        break;
    }
}

} // namespace lk
