#pragma once
#include "rules/upgrade/FileTransferWorker.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace lk {

class TransferSignals;
class DetectorLink;

// The main thread's side of uploading one file to a detector: starts the worker, sends the
// announcements it hands over, passes the detector's acknowledgements on and waits in the
// event loop until the worker has finished or the time limit is reached.
class FileTransfer {
public:
    static constexpr int kLimitMs = 60000;
    static constexpr int kFinishedInfoRequests = 8;

    explicit FileTransfer(std::function<DetectorLink*()> link) : link_(std::move(link)) {}

    // Uploads `localPath` into `targetDir` of the detector at `target` (host number). Raises
    // ConnectionError "传输超时" when the worker has not finished within the limit (it is
    // stopped first). `addLine` writes a line into the waiting box when one is open.
    TransferOutcome TransferFile(quint32 target, const QString& localPath, const QString& targetDir,
                                 const std::function<void(const QString&)>& addLine = {});

    // Window message 1154 from the worker: sends the announcement.
    void Announce(quint32 target, const QByteArray& body);
    void OnTransferAcknowledged();
    void OnBlockAcknowledged();

    bool Running() const { return state_ != nullptr; }
    const QByteArray& CurrentAnnouncement() const { return announcement_; }

    // Where the worker's announcements go; by default window message 1154 to `mainObject`.
    QObject* mainObject = nullptr;
    int limitMs = kLimitMs;
    int roundMs = FileTransferWorker::kRoundMs;

private:
    std::function<DetectorLink*()> link_;
    std::shared_ptr<TransferSignals> state_;
    QByteArray announcement_;
};

} // namespace lk
