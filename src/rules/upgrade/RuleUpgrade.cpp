/*
 * Drives a detector's rule upgrade on the main thread. UpgradeDetectorRules claims the console's
 * upgradeRunning flag, obtains the rule file from the template dialog or the system template, and
 * checks it. For a known platform it then calls UploadAndInstall, which backs up, transfers the
 * file through FileTransfer, installs, reloads and sets the roll-back marker. UpgradeEnd releases
 * the flag and deletes the local file on every exit. RollbackRules runs the platform's restore
 * command and then reloads.
 */
#include "rules/upgrade/RuleUpgrade.h"

#include "detectors/DetectorCommands.h"
#include "detectors/DetectorConsole.h"
#include "detectors/DetectorTable.h"
#include "messaging/ConsoleErrors.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "platform/DebugLog.h"
#include "platform/EventLoopWait.h"
#include "platform/MessageBox.h"
#include "public/GbkText.h"
#include "rules/TemplateDialog.h"
#include "rules/files/RuleTypes.h"
#include "rules/upgrade/RuleFileCheck.h"
#include "rules/upgrade/UpgradeFiles.h"
#include "rules/upgrade/UpgradePlatform.h"
#include "shell/MainActions.h"
#include "shell/WaitingBox.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace lk {

namespace {
// Level passed with the system log entry written after a successful upgrade.
constexpr int kUpgradeDanger = 2;
constexpr quint32 kLoadNotice = TOIType::LoadRules; // 0xF0065
constexpr quint32 kReload = TOIType::StartProgram;  // 0xF00001, empty body: reload the rules
constexpr quint32 kCommand = TOIType::RunCommand;   // 0xF00002
// Message catalog codes, shown as progress lines in the operator's waiting box.
constexpr quint32 kCheckingRules = 38;
constexpr quint32 kBackingUp = 39;
constexpr quint32 kLoading = 41;
constexpr quint32 kUpgraded = 42;
constexpr quint32 kOpenFileError = 21;

// Whatever way the procedure ends: the local file goes and the upgrade is over.
class UpgradeEnd {
public:
    UpgradeEnd(DetectorConsole& console, QString file)
        : console_(console), file_(std::move(file)) {}
    // Runs on every way out, including an exception from ValidateRuleFile, so the flag cannot stay
    // set and turn away the next operator upgrade.
    ~UpgradeEnd() {
        QFile::remove(file_);
        console_.upgradeRunning = false;
    }

private:
    DetectorConsole& console_;
    QString file_;
};
} // namespace

RuleUpgrade::RuleUpgrade(DetectorCommands& commands, DetectorConsole& console,
                         std::function<DetectorLink*()> link, std::function<DetectorTable*()> table)
    : commands_(commands), console_(console), table_(std::move(table)), transfer_(std::move(link)) {
    chooseTemplate = [](QWidget* parent, const QString& appPath, const QString& address) {
        return OpenRuleTemplatesForDetector(parent, appPath, address);
    };
}

// The key holds the address in network byte order; the console is given a host number.
void RuleUpgrade::Send(const DetectorKey& key, qint32 dobj, quint32 type, const QByteArray& body) {
    console_.SendRequest(NetToHost(key.ip), dobj, type, body);
}

void RuleUpgrade::RunDetectorCommand(const DetectorKey& key, const QString& command) {
    Send(key, ObjType::IdsChannel, kCommand, ToGbk(command));
}

void RuleUpgrade::Pause(int units) {
    // With the default of 1000 ms per unit, Pause(2) waits two seconds.
    EventLoopWait::Pause(units * pauseUnitMs);
}

void RuleUpgrade::AddBoxLine(const QString& text, WaitingIcon icon) {
    if (WaitingBox* box = commands_.OpenBox())
        box->AddLine(text, icon);
}

// Automatic upgrades have no waiting box, so progress lines appear only for the operator.
void RuleUpgrade::Progress(bool byOperator, quint32 code) {
    if (byOperator)
        AddBoxLine(MessageCatalog::Message(code), WaitingIcon::Information);
}

void RuleUpgrade::UpgradeDetectorRules(const DetectorKey& key, bool byOperator) {
    const QString appPath = console_.AppPath();
    const QString address = DottedFromNet(key.ip);
    QString localFile;
    if (byOperator) {
        // Only operator requests consult the flag here; the automatic path sets it without
        // checking.
        if (console_.upgradeRunning) {
            MessageBox::Current().Show(
                QString::fromUtf8(MessageCatalog::kCaption),
                QStringLiteral("规则在线升级正在后台进行，请等待其运行完毕再进行本操作"),
                MessageBox::Icon::Exclamation, MessageBox::Ok);
            return;
        }
        console_.upgradeRunning = true;
        localFile = UpgradeFiles::OperatorFile(appPath);
    } else {
        console_.upgradeRunning = true;
        localFile = UpgradeFiles::AutomaticFile(appPath);
    }
    // Created once localFile is known, so that file is the one removed. From here on, every return
    // ends the upgrade.
    const UpgradeEnd end(console_, localFile);

    if (byOperator) {
        // If the dialog is cancelled, or no dialog function is set, the upgrade ends quietly.
        if (!chooseTemplate || !chooseTemplate(console_.DialogParent(), appPath, address))
            return;
        WaitingBox* box = commands_.ShowWaitingBox();
        box->SetButtonEnabled(true);
        box->SetButtonCaption(MessageCatalog::Message(27)); // "停止"
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box->show();
        if (QWidget* main = console_.DialogParent())
            main->repaint();
        Pause(1);
    } else {
        // If generation fails or writes no file, the automatic upgrade ends without a message.
        if (!UpgradeFiles::GenerateFromSystemTemplate(appPath, localFile) ||
            !QFileInfo::exists(localFile))
            return;
    }

    // Thrown outside the try below, so it reaches the caller, which shows it in a message box.
    if (!ValidateRuleFile(localFile))
        throw RuleException(MessageCatalog::Message(kOpenFileError));
    Progress(byOperator, kCheckingRules);
    if (byOperator)
        Pause(1);
    Progress(byOperator, kBackingUp);

    if (!UpgradePlatformFor(key.platform))
        return; // other platforms: generated and checked only
    // Transfer and install errors stop here: the operator sees them in the waiting box, both kinds
    // go to the debug log, and none reaches the caller.
    try {
        UploadAndInstall(key, byOperator, localFile);
    } catch (const ConsoleError& e) {
        if (byOperator)
            AddBoxLine(QStringLiteral("规则上载错误:") + e.Text(), WaitingIcon::Error);
        DebugLog::Write(address + QStringLiteral(" 规则上载错误:") + e.Text());
    } catch (const RuleException& e) {
        if (byOperator)
            AddBoxLine(QStringLiteral("规则上载错误:") + e.Text(), WaitingIcon::Error);
        DebugLog::Write(address + QStringLiteral(" 规则上载错误:") + e.Text());
    }
}

void RuleUpgrade::UploadAndInstall(const DetectorKey& key, bool byOperator,
                                   const QString& localFile) {
    // Only called after UpgradePlatformFor has returned a value for this platform, so the
    // dereference has a value.
    const UpgradePlatform platform = *UpgradePlatformFor(key.platform);
    if (byOperator) {
        // The detector-side backup runs only for operator upgrades; automatic ones go straight to
        // the transfer.
        RunDetectorCommand(key, platform.backupCommand);
        Pause(1);
        Progress(byOperator, kLoading);
    }
    std::function<void(const QString&)> addLine;
    if (byOperator)
        addLine = [this](const QString& line) { AddBoxLine(line, WaitingIcon::Warning); };
    // Blocks in the event loop until the worker ends. A timeout raises ConnectionError, which
    // UpgradeDetectorRules catches.
    const TransferOutcome outcome =
        transfer_.TransferFile(NetToHost(key.ip), localFile, platform.targetDir, addLine);
    // A file that did not arrive whole is neither installed nor reported as upgraded.
    if (!outcome.completed)
        throw ConnectionError(outcome.text);

    if (byOperator) {
        Pause(1);
        RunDetectorCommand(key, platform.installCommand);
        Pause(1);
        if (WaitingBox* box = commands_.OpenBox()) {
            box->AddLine(MessageCatalog::Message(kUpgraded), WaitingIcon::Information);
            box->SetButtonCaption(QStringLiteral("完成"));
            Pause(2);
        }
    } else {
        // Operator upgrades install with the platform's install command; automatic ones send the
        // load notice instead. Both then send the reload.
        Send(key, ObjType::NetworkDetector, kLoadNotice);
    }
    Send(key, ObjType::NetworkDetector, kReload);
    if (DetectorTable* table = table_ ? table_() : nullptr)
        table->ClearTemplateCell(key);
    // kInfoRequests (3) information requests, sent with the detector's own object type to refresh
    // its row.
    for (int i = 0; i < kInfoRequests; ++i)
        Send(key, key.objectType, TOIType::GetInfo);

    // Creates the roll-back marker file, or empties it if it exists, and enables the roll-back
    // action alongside it.
    QFile marker(UpgradeFiles::RollbackMarker(console_.AppPath()));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.close();
    if (const MainActions* actions = console_.Actions())
        if (QAction* a = (*actions)["ActComback"])
            a->setEnabled(true);
    console_.WriteSystemLog(kUpgradeDanger, QStringLiteral("对") + DottedFromNet(key.ip) +
                                                QStringLiteral("进行了规则库升级"));
}

void RuleUpgrade::RollbackRules(const DetectorKey& key) {
    // Roll-back uses neither the upgrade flag nor the waiting box; it sends the restore command
    // and the reload back to back.
    RunDetectorCommand(key, RestoreCommandFor(key.platform));
    Send(key, ObjType::NetworkDetector, kReload);
    if (DetectorTable* table = table_ ? table_() : nullptr)
        table->ClearTemplateCell(key);
}

} // namespace lk
