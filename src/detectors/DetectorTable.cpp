/*
 * Turns detector reports and operator commands into changes to the table model, the CPU and memory
 * charts and the main window's actions. Status and information reports find the detector's row by
 * address and object type, append one when allowed, fill it, and then refresh the action states
 * and the status-bar count. Stop notices and channel reports mark rows disconnected. The selection
 * is kept here as a shown flag plus a row number, and every command update reads it through
 * SelectedRow. A periodic tick warns about low disk space and posts at most one automatic rule
 * upgrade while the console's upgradeRunning flag is clear.
 */
#include "detectors/DetectorTable.h"

#include "detectors/ActionStates.h"
#include "detectors/DetectorCharts.h"
#include "detectors/DetectorConsole.h"
#include "detectors/DetectorTableModel.h"
#include "detectors/UpgradeChoice.h"
#include "messaging/MessageTypes.h"
#include "platform/AppFile.h"
#include "platform/DiskSpace.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"
#include "shell/MainActions.h"

#include <QAction>
#include <QFileInfo>

namespace lk {

DetectorTable::DetectorTable(DetectorTableModel& model, DetectorCharts& charts,
                             DetectorConsole& console)
    : model_(model), charts_(charts), console_(console) {
    // Being a public std::function, this can be replaced before the first tick.
    // CheckDiskAndUpgrade calls it with the application path and treats a negative result as
    // unknown.
    freeDiskBytes = [](const QString& path) { return FreeDiskBytes(path); };
}

int DetectorTable::FindDetectorRow(const DetectorKey& key) const {
    // Rows are matched by their values: a row of an object type without a name is just
    // another row, and never stops the lookup of the others.
    return model_.FindRow(key.ip, key.objectType);
}

DetectorKey DetectorTable::ReadRowKey(int row) const {
    return model_.Row(row).Key();
}

// Creates the CPU and memory series for the address along with the row, so the AddPoint calls in
// FillFromStatus always have a series to write to. Returns the model's index of the appended row.
int DetectorTable::AddRow(const DetectorKey& key) {
    const int row = model_.AppendRow(key.ip, key.objectType);
    charts_.EnsureSeries(DetectorCharts::Cpu, key.ip);
    charts_.EnsureSeries(DetectorCharts::Memory, key.ip);
    return row;
}

void DetectorTable::ApplyStatusReport(const DetectorKey& key, const StatusReport& report,
                                      bool addIfMissing) {
    // A report from a channel object stands for its whole host. Every row with that address is
    // marked disconnected, whatever its object type, and no row is made for the channel itself.
    if (key.objectType == ObjType::IdsChannel) {
        MarkHostDisconnected(key.ip);
        return;
    }
    int row = FindDetectorRow(key);
    if (row < 0) {
        // Without addIfMissing, or for the no-address value, an unknown detector is ignored. For a
        // new row the fill runs first, updating actions for the old selection. HideSelection and
        // DisableAllActions then override that, so the operator must pick a row again before any
        // command is enabled.
        if (!addIfMissing || key.ip == kNoAddress)
            return;
        row = AddRow(key);
        FillFromStatus(row, key, report);
        HideSelection();
        DisableAllActions();
    } else {
        FillFromStatus(row, key, report);
    }
    UpdateDetectorCount();
}

void DetectorTable::FillFromStatus(int row, const DetectorKey& key, const StatusReport& report) {
    // A row with no template stamp has had no information report yet, or had its stamp cleared by
    // ClearTemplateCell. Each status report then asks that detector for its information until a
    // report sets the stamp.
    if (!model_.Row(row).templateStamp)
        RequestDetectorInfo(key);
    // Happens once per run. The first status report also broadcasts an information request to all
    // detectors, and firstStatus_ never turns true again.
    if (firstStatus_) {
        firstStatus_ = false;
        BroadcastInfoRequest();
    }
    if (key.ip == kNoAddress)
        return;
    model_.SetState(row, DetectorState::Running);
    // values[0] and values[1] go to the CPU and memory bars and values[3] to the disk figure.
    // values[2] is not read here.
    const quint32 cpu = report.values[0];
    const quint32 memory = report.values[1];
    model_.SetLoad(row, cpu, memory, report.values[3]);
    UpdateActionStates();
    charts_.AddPoint(DetectorCharts::Cpu, key.ip, qreal(cpu));
    charts_.AddPoint(DetectorCharts::Memory, key.ip, qreal(memory));
}

void DetectorTable::ApplyInfoReport(const DetectorKey& key, const InfoReport& report,
                                    bool addIfMissing) {
    int row = FindDetectorRow(key);
    if (row < 0) {
        if (!addIfMissing || key.ip == kNoAddress)
            return;
        row = AddRow(key);
        FillFromInfo(row, key, report);
        HideSelection();
        DisableAllActions();
    } else {
        FillFromInfo(row, key, report);
    }
    UpdateDetectorCount();
}

void DetectorTable::FillFromInfo(int row, const DetectorKey& key, const InfoReport& report) {
    if (key.ip == kNoAddress)
        return;
    // The row is marked Master only when the console address in the report equals this console's
    // own address; any other address gives Secondary.
    const bool master = report.consoleAddress == console_.OwnAddress();
    // The template stamp is built as {name, date} from value4 and value3, both decoded from GBK.
    // value2 is kept raw as the rule version.
    model_.SetInformation(row, int(report.platform), report.value2,
                          {FromGbk(report.value4), FromGbk(report.value3)},
                          master ? ConsoleRole::Master : ConsoleRole::Secondary);
    // An information report also shows the detector is alive, so the row goes to Running just as
    // it does for a status report.
    model_.SetState(row, DetectorState::Running);
    UpdateActionStates();
}

void DetectorTable::ApplyStopNotice(const DetectorKey& key) {
    if (key.objectType == ObjType::IdsChannel) {
        MarkHostDisconnected(key.ip);
        return;
    }
    const int row = FindDetectorRow(key);
    // A stop notice for a detector without a row changes no row, but the count is still refreshed.
    if (row >= 0) {
        model_.SetState(row, DetectorState::Disconnected);
        UpdateActionStates();
    }
    UpdateDetectorCount();
}

// addressNet is in network byte order, as the rows keep it, and rows of every object type at that
// address are affected. Actions and count are refreshed even when no row matched.
void DetectorTable::MarkHostDisconnected(quint32 addressNet) {
    for (int row = 0; row < model_.RowCount(); ++row)
        if (model_.Row(row).address == addressNet)
            model_.SetState(row, DetectorState::Disconnected);
    UpdateActionStates();
    UpdateDetectorCount();
}

void DetectorTable::MarkAllDisconnected() {
    for (int row = 0; row < model_.RowCount(); ++row)
        model_.SetState(row, DetectorState::Disconnected);
    UpdateActionStates();
    UpdateDetectorCount();
}

bool DetectorTable::AddDetector(const DetectorKey& key) {
    if (FindDetectorRow(key) >= 0)
        return false;
    const int row = AddRow(key); // disconnected until it reports
    // The platform from the caller's key is set straight away, because no information report has
    // supplied one yet. The main window is then asked to start the agent.
    model_.SetPlatform(row, key.platform);
    console_.PostToMain(WM_AGENT_START, key);
    UpdateActionStates();
    HideSelection();
    DisableAllActions();
    UpdateDetectorCount();
    return true;
}

void DetectorTable::ClearTemplateCell(const DetectorKey& key) {
    const int row = FindDetectorRow(key);
    if (row < 0)
        return;
    model_.ClearTemplateStamp(row);
}

std::optional<DetectorState> DetectorTable::StateOf(const DetectorKey& key) const {
    const int row = FindDetectorRow(key);
    return row < 0 ? std::nullopt : std::optional(model_.Row(row).state);
}

bool DetectorTable::IsDetectorRunning(const DetectorKey& key) const {
    return StateOf(key) == DetectorState::Running;
}

bool DetectorTable::IsMasterConsole(const DetectorKey& key) const {
    const int row = FindDetectorRow(key);
    return row >= 0 && model_.Row(row).console == ConsoleRole::Master;
}

bool DetectorTable::IsRunningUnderThisConsole(const DetectorKey& key) const {
    // A missing row makes the first test false. When the row exists, both tests look it up
    // separately by key.
    return IsMasterConsole(key) && IsDetectorRunning(key);
}

void DetectorTable::RequestDetectorInfo(const DetectorKey& key) {
    // Row keys hold addresses in network order; the request is addressed with the host-order
    // value.
    console_.SendRequest(NetToHost(key.ip), key.objectType, TOIType::GetInfo, {});
}

void DetectorTable::BroadcastInfoRequest() {
    console_.SendRequest(kBroadcastHost, ObjType::AllDetectors, TOIType::GetInfo, {});
}

void DetectorTable::SendClockSync(const DetectorKey& key) {
    // The payload is the local wall clock in seconds, written as decimal text.
    console_.SendRequest(NetToHost(key.ip), key.objectType, TOIType::SetClock,
                         QByteArray::number(LocalWallClockSeconds()));
}

void DetectorTable::SelectRow(int row) {
    // Out-of-range rows are ignored and leave any earlier selection in place.
    if (row < 0 || row >= model_.RowCount())
        return;
    selectionShown_ = true;
    selectedRow_ = row;
    UpdateActionStates();
    // The console learns the current detector only after the action states reflect it.
    console_.SetCurrentDetector(ReadRowKey(row));
}

void DetectorTable::HideSelection() {
    selectionShown_ = false;
    // The hook is optional. The window sets it to clear the grid's highlight.
    if (selectionHidden)
        selectionHidden();
}

bool DetectorTable::RemoveSelectedRow() {
    const int row = SelectedRow();
    if (row < 0)
        return false;
    // The view lets go of the row before it goes.
    HideSelection();
    model_.RemoveRow(row);
    DisableAllActions();
    UpdateDetectorCount();
    return true;
}

void DetectorTable::DisableAllActions() {
    // Does nothing without the main window's actions, and skips names the main window has no
    // action for.
    if (const MainActions* actions = console_.Actions())
        for (const char* name : DetectorActionNames())
            if (QAction* a = (*actions)[name])
                a->setEnabled(false);
}

void DetectorTable::UpdateActionStates() {
    const MainActions* actions = console_.Actions();
    if (!actions)
        return;
    // SelectedRow is -1 while the selection is hidden, so a hidden selection turns every command
    // off. The upper bound guards against a row number that no longer exists.
    const int row = SelectedRow();
    if (row < 0 || row >= model_.RowCount()) {
        DisableAllActions();
        return;
    }
    const DetectorRow& shown = model_.Row(row);
    const DetectorKey key = shown.Key();
    SelectedDetector selected;
    selected.objectType = key.objectType;
    selected.running = shown.state == DetectorState::Running;
    selected.master = shown.console == ConsoleRole::Master;
    selected.linked = console_.Linked();
    // The loop indexes the names by each toggle's position. Both lists must therefore be in the
    // same order, with at least as many names as toggles. Keep leaves an action as it was.
    const ActionToggles toggles = DetectorActionStates(selected);
    const auto names = DetectorActionNames();
    for (size_t i = 0; i < toggles.size(); ++i) {
        QAction* action = (*actions)[names[i]];
        if (!action)
            continue;
        switch (toggles[i]) {
        case Toggle::Off:
            action->setEnabled(false);
            break;
        case Toggle::On:
            action->setEnabled(true);
            break;
        case Toggle::Keep:
            break;
        case Toggle::OnIfRollbackLog:
            // Checks the disk each time the states are updated. The action is on only while the
            // rollback log file exists under the application path.
            action->setEnabled(
                QFileInfo::exists(AppFile(console_.AppPath(), InstallPaths::kRollbackLog)));
            break;
        case Toggle::OnIfMaster:
            action->setEnabled(IsMasterConsole(key));
            break;
        }
    }
}

QString DetectorTable::DetectorCountText() const {
    // Every row that is not Running counts as stopped, so the total is the row count. For example,
    // 5 rows with 3 running give 5, 3 and 2.
    int running = 0;
    for (int row = 0; row < model_.RowCount(); ++row)
        if (model_.Row(row).state == DetectorState::Running)
            ++running;
    const int stopped = model_.RowCount() - running;
    return QStringLiteral("共连接%1个探测器,其中%2个运行中,%3个停止中")
        .arg(running + stopped)
        .arg(running)
        .arg(stopped);
}

void DetectorTable::UpdateDetectorCount() {
    console_.ShowDetectorCount(DetectorCountText());
}

void DetectorTable::CheckDiskAndUpgrade() {
    const QString appPath = console_.AppPath();
    // A negative figure means unknown and skips the warning. Bytes are cut down to whole
    // megabytes, so 104857601 bytes still counts as 100 and warns, because the test is at most
    // kLowDiskMegabytes.
    const qint64 free = freeDiskBytes(appPath);
    if (free >= 0 && free / 1048576 <= kLowDiskMegabytes && !diskBoxOpen_) {
        // The box is modal; ticks that come while it is open do not stack a second one.
        diskBoxOpen_ = true;
        MessageBox::Current().Show(
            QStringLiteral("警告"),
            QStringLiteral("剩余硬盘空间不足，请清除不必要的文件或进行日志整理"),
            MessageBox::Icon::Warning, MessageBox::Ok);
        diskBoxOpen_ = false;
    }
    // While an upgrade is running, no other row is chosen.
    if (console_.upgradeRunning)
        return;
    // Reads the rule version of the system template file. UpgradeChoice picks a row to upgrade
    // against it, or -1.
    const QByteArray version =
        UpgradeChoice::TemplateRuleVersion(AppFile(appPath, InstallPaths::kSystemTemplate));
    const int row = UpgradeChoice::ChooseRow(model_, version);
    // The flag is checked again after the choice. Only while it is still clear does the request go
    // to the main window, with the timer as the asker. The flag is then set, so later ticks stop
    // at the check above.
    if (row < 0 || console_.upgradeRunning)
        return;
    console_.PostToMain(WM_AGENT_RULEUPGRADE, ReadRowKey(row), qint64(UpgradeAsker::Timer));
    console_.upgradeRunning = true;
}

} // namespace lk
