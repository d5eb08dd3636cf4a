#pragma once
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace lk {

class TransferSignals;
class DetectorLink;

// How a transfer ended: result 0 (blocks were sent, possibly not all) or 1 (the announcement
// was never acknowledged); `completed` only when every block went out; `text` says why not.
struct TransferOutcome {
    int result = 1;
    bool completed = false;
    QString text;
};

// The file transfer worker: announces the file (0xF005 first, then the announcement through
// the main thread), waits for the acknowledgement in rounds, then sends the file in blocks of
// at most 3072 bytes, each after the previous one was acknowledged, and ends with 0xF005.
// Every send goes through the link, which serialises it with the main thread's.
class FileTransferWorker : public QThread {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(qint64 length)> started;
        std::function<void(qint64 sent)> progress;
        // Runs on the worker thread.
        std::function<void(int result, quint32 target)> finished;
        // Hands the announcement body to the main thread (which sends it).
        std::function<void(quint32 target, const QByteArray& body)> announce;
    };
    static constexpr int kAnnouncementRounds = 11;
    static constexpr int kRoundMs = 1000;

    FileTransferWorker(DetectorLink& link, std::shared_ptr<TransferSignals> state,
                       QObject* parent = nullptr);

    // Target address (host number), local path and target directory, set before start().
    quint32 targetAddress = 0;
    QString localPath;
    qint64 fileLength = 0;
    QString targetDir;
    Callbacks callbacks;
    int roundMs = kRoundMs;
    int rounds = kAnnouncementRounds;

    TransferOutcome Outcome() const { return outcome_; }

protected:
    void run() override;

private:
    bool Announce();
    void SendBlocks();
    void SendReset();

    DetectorLink& link_;
    std::shared_ptr<TransferSignals> state_;
    TransferOutcome outcome_;
};

} // namespace lk
