/*
 * Keeps one console per installation. A lock file in the temp directory decides which start is
 * primary. The primary listens on a local socket open only to the same user, while a later start
 * sends it a raise frame and gives up. Each incoming connection gets its own frame reader, and
 * each complete frame becomes raiseRequested or copyDataReceived. The name derived from the
 * installation path names both the lock file and the socket.
 */
#include "platform/SingleInstance.h"

#include "platform/LocalChannelClient.h"
#include "platform/LocalFrameReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace lk {

SingleInstance::SingleInstance(const QString& appPath, QObject* parent)
    : QObject(parent), name_(ServerName(appPath)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

QString SingleInstance::ServerName(const QString& appPath) {
    const QFileInfo info(appPath);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    // 16 hex characters, that is the first 64 bits of the SHA-256 digest.
    return QStringLiteral("larkspur-") + QString::fromLatin1(digest.left(16));
}

bool SingleInstance::TryBecomePrimary(int connectTimeoutMs) {
    if (server_)
        return true;
    auto lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name_ +
                                            QStringLiteral(".lock"));
    // Only a lock whose process has gone is stale; a long-running console keeps its lock.
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait: a lock that is already held means another console is primary.
    if (!lock->tryLock(0)) {
        LocalChannelClient::Send(name_, LocalFrame::EncodeRaise(), connectTimeoutMs);
        return false;
    }

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name_); // left behind by a console that did not exit cleanly
    if (!server->listen(name_)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    lock_ = std::move(lock);
    server_ = server;
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // One reader per socket keeps partial frames between readyRead calls; shared ownership
        // keeps it alive as long as the lambda that captures it.
        auto reader = std::make_shared<LocalFrameReader>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, reader] { OnReadyRead(socket, *reader); });
        // Data that arrived before the readyRead connection was made would otherwise wait for the
        // next readyRead, so it is read now.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket, *reader);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket, LocalFrameReader& reader) {
    reader.Append(socket->readAll());
    while (auto frame = reader.Next()) {
        if (frame->op == LocalFrame::Op::Raise)
            emit raiseRequested();
        else
            emit copyDataReceived(frame->kind, frame->bytes);
    }
    // A broken stream cannot be resynchronised, so the connection is dropped.
    if (reader.Broken())
        socket->abort();
}

} // namespace lk
