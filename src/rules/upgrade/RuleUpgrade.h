#pragma once
#include "detectors/DetectorKey.h"
#include "rules/upgrade/FileTransfer.h"

#include <QString>
#include <functional>

class QWidget;

namespace lk {

enum class WaitingIcon;

class DetectorCommands;
class DetectorConsole;
class DetectorTable;
class DetectorLink;

// The rule upgrade of one network detector and its roll-back: the file is chosen by the
// operator (the template dialog writes rule.temp) or generated from the system template
// (rule.new), checked, uploaded, installed and reloaded, and the upgrade is remembered so it
// can be rolled back. Runs on the main thread; its pauses and waits keep events flowing.
class RuleUpgrade {
public:
    static constexpr int kPauseUnitMs = 1000;
    static constexpr int kInfoRequests = 3;

    // The template dialog in detector mode: true when rule.temp was written.
    using ChooseTemplate = std::function<bool(QWidget* parent, const QString& appPath,
                                              const QString& detectorAddress)>;

    RuleUpgrade(DetectorCommands& commands, DetectorConsole& console,
                std::function<DetectorLink*()> link, std::function<DetectorTable*()> table);

    // Raises RuleException "打开文件错误" when the generated file is not well formed.
    void UpgradeDetectorRules(const DetectorKey& key, bool byOperator);
    void RollbackRules(const DetectorKey& key);
    // 0xF00002 to the detector's host; an empty body when there is no command.
    void RunDetectorCommand(const DetectorKey& key, const QString& command);

    FileTransfer& Transfer() { return transfer_; }

    ChooseTemplate chooseTemplate;
    // One second of the procedure's pauses (shorter in tests).
    int pauseUnitMs = kPauseUnitMs;

private:
    void UploadAndInstall(const DetectorKey& key, bool byOperator, const QString& localFile);
    void Progress(bool byOperator, quint32 code);
    void AddBoxLine(const QString& text, WaitingIcon icon);
    void Pause(int units);
    void Send(const DetectorKey& key, qint32 dobj, quint32 type, const QByteArray& body = {});

    DetectorCommands& commands_;
    DetectorConsole& console_;
    std::function<DetectorTable*()> table_;
    FileTransfer transfer_;
};

} // namespace lk
