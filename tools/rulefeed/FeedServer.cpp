/*
 * Accepts connections to a feed folder, with or without TLS, and hands each one to a
 * FeedConnection. It also holds the count of rehearsed transfer breaks that all connections share:
 * BreakTransfers sets the count and TakeBreak uses it up. LoadTls builds a server TLS
 * configuration from PEM files for SetTls.
 */
#include "rulefeed/FeedServer.h"

#include "rulefeed/FeedConnection.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace rulefeed {

namespace {

constexpr qint64 kMaxPemBytes = 1024 * 1024;

QByteArray ReadPem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 1 MiB is read. An unreadable file gives an empty array, which then yields no
    // certificate or no key.
    return file.read(kMaxPemBytes);
}

} // namespace

FeedServer::FeedServer(const QString& folder, QObject* parent)
    : QTcpServer(parent), folder_(folder) {}

std::optional<QSslConfiguration> FeedServer::LoadTls(const QString& certPath,
                                                     const QString& keyPath, QString* error) {
    const QList<QSslCertificate> chain = QSslCertificate::fromData(ReadPem(certPath), QSsl::Pem);
    if (chain.isEmpty()) {
        *error = QStringLiteral("no PEM certificate in ") + certPath;
        return std::nullopt;
    }
    const QByteArray keyPem = ReadPem(keyPath);
    QSslKey key;
    // QSslKey has to be told the algorithm, so EC is tried first and RSA second.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
        key = QSslKey(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        *error = QStringLiteral("no EC or RSA private key in PEM form in ") + keyPath;
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    return tls;
}

void FeedServer::BreakTransfers(int count, qint64 afterBytes) {
    breaksLeft_ = count;
    breakAfter_ = afterBytes;
}

qint64 FeedServer::TakeBreak(qint64 bodyBytes) {
    // After BreakTransfers(2, 1000), a 5000-byte body returns 1000 and leaves one break. A
    // 1000-byte body returns -1 and does not use up a break.
    if (breaksLeft_ <= 0 || bodyBytes <= breakAfter_)
        return -1;
    --breaksLeft_;
    return breakAfter_;
}

void FeedServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor) ||
        findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly).size() > kMaxConnections) {
        delete socket;
        return;
    }
    new FeedConnection(socket, *this); // owned by the socket; both go when it disconnects
    // tls_ is read for each connection, so SetTls affects only later ones. Without it the socket
    // stays plain HTTP.
    if (tls_) {
        socket->setSslConfiguration(*tls_);
        socket->startServerEncryption();
    }
}

} // namespace rulefeed
