#include "rules/upgrade/FileTransfer.h"

#include "messaging/ConsoleErrors.h"
#include "messaging/DetectorLink.h"
#include "messaging/MessageTypes.h"
#include "platform/EventLoopWait.h"
#include "platform/WindowMessage.h"
#include "rules/upgrade/TransferSignals.h"

#include <QCoreApplication>
#include <QPointer>

namespace lk {

TransferOutcome FileTransfer::TransferFile(quint32 target, const QString& localPath,
                                           const QString& targetDir,
                                           const std::function<void(const QString&)>& addLine) {
    DetectorLink* link = link_ ? link_() : nullptr;
    if (!link)
        throw ConnectionError(QStringLiteral("TOI连接断开"));
    auto state = std::make_shared<TransferSignals>();
    state->linkUp = link->IsConnected();
    state_ = state;
    // Ends this transfer's bookkeeping on every way out.
    struct Reset {
        FileTransfer& t;
        ~Reset() { t.state_.reset(); }
    } reset{*this};

    FileTransferWorker worker(*link, state);
    worker.targetAddress = target;
    worker.localPath = localPath;
    worker.targetDir = targetDir;
    worker.roundMs = roundMs;
    const QPointer<QObject> main = mainObject;
    worker.callbacks.announce = [main](quint32 to, const QByteArray& body) {
        if (main)
            PostWindowMessage(main.data(), WM_TRANSFER_ANNOUNCE, {}, qint64(to), 0, body);
    };
    worker.callbacks.finished = [link, state](int result, quint32 to) {
        if (result == 0) {
            for (int i = 0; i < kFinishedInfoRequests; ++i)
                link->SendRequest(to, ObjType::NetworkDetector, TOIType::GetInfo, nullptr);
        } else {
            state->initialisationFailed = true;
        }
        state->finished = true;
    };

    // The wait ends when the worker has finished, or early when the console is closing.
    EventLoopWait wait([&state, link] { return state->finished || link->ShutdownRequested(); });
    wait.WakeOn(&worker, &QThread::finished);
    wait.WakeOn(link, &DetectorLink::shutdownRequested);
    const QMetaObject::Connection lost = QObject::connect(link, &DetectorLink::connectionLost, link,
                                                          [state] { state->linkUp = false; });
    worker.start();
    const EventLoopWait::Outcome outcome = wait.Run(limitMs);
    QObject::disconnect(lost);
    if (outcome == EventLoopWait::Outcome::TimedOut) {
        state->RequestStop();
        worker.wait();
        QCoreApplication::sendPostedEvents(link, QEvent::MetaCall);
        throw ConnectionError(QStringLiteral("传输超时"));
    }
    if (!state->finished)
        state->RequestStop(); // the console is closing
    worker.wait();
    // The worker's sends are queued to the link's thread; they go out before anything the
    // caller sends next (the install must follow the last block).
    QCoreApplication::sendPostedEvents(link, QEvent::MetaCall);
    if (state->initialisationFailed && addLine)
        addLine(QStringLiteral("初使化相应超时"));
    return worker.Outcome();
}

void FileTransfer::Announce(quint32 target, const QByteArray& body) {
    // A late announcement of a worker that has finished is not sent.
    DetectorLink* link = link_ ? link_() : nullptr;
    if (!link || !state_)
        return;
    link->SetPendingKind(PendingRequest::FileAnnounce);
    announcement_ = body;
    link->SendRequest(target, ObjType::IdsChannel, TOIType::FileAnnounce, body);
    link->transferBusy = true;
}

void FileTransfer::OnTransferAcknowledged() {
    if (state_)
        state_->AcknowledgeAnnouncement();
}

void FileTransfer::OnBlockAcknowledged() {
    if (state_)
        state_->AcknowledgeBlock();
}

} // namespace lk
