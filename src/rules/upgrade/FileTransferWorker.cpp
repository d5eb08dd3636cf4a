/*
 * Runs one file upload on its own thread. run announces the file and sends the blocks only if the
 * detector acknowledged it; either way it then sends a reset and calls the finished callback. The
 * shared TransferSignals brings acknowledgements, stop requests and link state over from the main
 * thread.
 */
#include "rules/upgrade/FileTransferWorker.h"

#include "messaging/DetectorLink.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "rules/upgrade/FileAnnouncement.h"
#include "rules/upgrade/FileBlocks.h"
#include "rules/upgrade/TransferSignals.h"

namespace lk {

namespace {
constexpr int kBlockWaitSliceMs = 20;
} // namespace

FileTransferWorker::FileTransferWorker(DetectorLink& link, std::shared_ptr<TransferSignals> state,
                                       QObject* parent)
    : QThread(parent), link_(link), state_(std::move(state)) {}

void FileTransferWorker::SendReset() {
    link_.SendRequest(targetAddress, ObjType::IdsChannel, TOIType::FileReset, nullptr);
}

bool FileTransferWorker::Announce() {
    link_.SetPendingKind(PendingRequest::FileAnnounce);
    SendReset();
    const auto announcement = ReadFileAnnouncement(localPath, targetDir);
    if (!announcement)
        return false;
    fileLength = announcement->filesize;
    const QByteArray body = announcement->Body();
    if (callbacks.announce)
        callbacks.announce(targetAddress, body);
    if (callbacks.started)
        callbacks.started(fileLength);
    // With the defaults, 11 rounds of 1000 ms give the detector about 11 seconds. Each round that
    // ends unacknowledged resends the reset and then the announcement.
    for (int round = 0; round < rounds; ++round) {
        if (state_->Announced())
            return true;
        state_->WaitForAnnouncement(roundMs);
        // A stop request from the main thread, on timeout or closing, ends the announcement as a
        // failure.
        if (state_->StopRequested())
            return false;
        if (!state_->Announced()) {
            SendReset();
            if (callbacks.announce)
                callbacks.announce(targetAddress, body);
        }
    }
    return false;
}

void FileTransferWorker::SendBlocks() {
    // Result 0 with the open-file message is the default. Only reaching the end of the file clears
    // the text and marks the outcome complete, so every early return reports an incomplete
    // transfer.
    outcome_.result = 0;
    outcome_.text = MessageCatalog::Message(21); // "打开文件错误"
    link_.SetPendingKind(PendingRequest::FileBlocks);
    FileBlocks blocks(localPath);
    if (!blocks.Open())
        return;
    state_->ClearBlockAcknowledged();
    const auto abandoned = [this] { return !link_.transferBusy || !state_->linkUp; };
    qint64 sent = 0;
    for (bool first = true; !blocks.AtEnd(); first = false) {
        const QByteArray block = blocks.Next();
        if (block.isEmpty())
            return;
        sent += block.size();
        if (callbacks.progress)
            callbacks.progress(sent);
        // The first block goes out at once; each later block waits in 20 ms slices for the
        // previous block's acknowledgement, unless the transfer is abandoned.
        if (!first && !state_->WaitForBlock(kBlockWaitSliceMs, abandoned))
            return;
        link_.SendBytes(targetAddress, ObjType::IdsChannel, TOIType::FileBlock, block.constData(),
                        size_t(block.size()));
        if (abandoned())
            return;
    }
    outcome_.completed = true;
    outcome_.text.clear();
}

void FileTransferWorker::run() {
    outcome_ = {};
    if (Announce()) {
        SendBlocks();
    } else {
        outcome_.result = 1;
        outcome_.text = QStringLiteral("文件初使化失败");
    }
    SendReset();
    if (callbacks.finished)
        callbacks.finished(outcome_.result, targetAddress);
    // Cleared last, so the next run does not see this run's acknowledgement.
    state_->ClearAnnounced();
}

} // namespace lk
