#pragma once
#include "detectors/DetectorKey.h"
#include "detectors/DetectorTableModel.h"
#include "messaging/Reports.h"

#include <QString>
#include <functional>
#include <optional>

namespace lk {

class DetectorCharts;
class DetectorConsole;

// What the detector window does with the table: reports turned into rows and chart points,
// the selection and the commands it allows, the status-bar count, and the 30-second check of
// disk space and automatic rule upgrades. Works on the typed rows of the model.
class DetectorTable {
public:
    static constexpr quint32 kNoAddress = 0xFFFFFFFFu; // reports from it change nothing
    static constexpr qint64 kLowDiskMegabytes = 100;

    DetectorTable(DetectorTableModel& model, DetectorCharts& charts, DetectorConsole& console);

    DetectorTableModel& Model() { return model_; }
    const DetectorTableModel& Model() const { return model_; }

    int FindDetectorRow(const DetectorKey& key) const;
    DetectorKey ReadRowKey(int row) const;
    void ApplyStatusReport(const DetectorKey& key, const StatusReport& report, bool addIfMissing);
    void ApplyInfoReport(const DetectorKey& key, const InfoReport& report, bool addIfMissing);
    void ApplyStopNotice(const DetectorKey& key);
    void MarkHostDisconnected(quint32 addressNet);
    void MarkAllDisconnected();
    // False when the detector has a row already.
    bool AddDetector(const DetectorKey& key);
    void ClearTemplateCell(const DetectorKey& key);
    bool IsDetectorRunning(const DetectorKey& key) const;
    // The state of the detector's row; nothing when it has none.
    std::optional<DetectorState> StateOf(const DetectorKey& key) const;
    bool IsMasterConsole(const DetectorKey& key) const;
    // The detector's row names this console its main console and shows it running.
    bool IsRunningUnderThisConsole(const DetectorKey& key) const;

    // Messages this window sends itself.
    void RequestDetectorInfo(const DetectorKey& key);
    void BroadcastInfoRequest();
    void SendClockSync(const DetectorKey& key);

    // The selection: shown once the operator picks a row (mouse, keys or context menu),
    // hidden on deactivation and new rows.
    void SelectRow(int row);
    void HideSelection();
    int SelectedRow() const { return selectionShown_ ? selectedRow_ : -1; }
    // Removes the selected row (nothing is sent); false without a selection.
    bool RemoveSelectedRow();

    void UpdateActionStates();
    void DisableAllActions();
    QString DetectorCountText() const;
    void UpdateDetectorCount();

    // The 30-second tick: low-disk warning, then at most one automatic rule upgrade.
    void CheckDiskAndUpgrade();
    std::function<qint64(const QString& path)> freeDiskBytes; // default: the platform's
    // Tells the view that the selection display went off.
    std::function<void()> selectionHidden;

private:
    int AddRow(const DetectorKey& key);
    void FillFromStatus(int row, const DetectorKey& key, const StatusReport& report);
    void FillFromInfo(int row, const DetectorKey& key, const InfoReport& report);

    DetectorTableModel& model_;
    DetectorCharts& charts_;
    DetectorConsole& console_;
    bool firstStatus_ = true; // cleared by the first status report of the run
    bool selectionShown_ = false;
    int selectedRow_ = -1;
    bool diskBoxOpen_ = false;
};

} // namespace lk
