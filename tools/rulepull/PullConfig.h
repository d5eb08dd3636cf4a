#pragma once
#include <QList>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

namespace rulepull {

// How an installation reaches its rule feed: etc/rulepull.conf, lines `key=value` ("#" starts a
// comment line, unknown keys are ignored):
//   url=https://HOST[:PORT]/PATH/   the feed's base address (required)
//   cafile=PATH                     the CA certificates (PEM) that vouch for the server instead
//                                   of the system's; a relative path is taken from the
//                                   installation
//   proxy=http://HOST:PORT          or socks5://HOST:PORT
//   insecure_http=1                 allows an http:// address (a local mirror)
//   timeout=SECONDS                 how long the server may stay silent (default 30)
struct PullConfig {
    static constexpr int kDefaultTimeoutSeconds = 30;
    static constexpr int kMaxTimeoutSeconds = 600;

    QUrl base;                             // ends with "/"
    QList<QSslCertificate> caCertificates; // empty: the system's
    std::optional<QNetworkProxy> proxy;
    bool insecureHttp = false;
    int timeoutSeconds = kDefaultTimeoutSeconds;
};

// Reads the configuration text; nothing, with the reason, when it cannot be used.
// `appPath` is where relative paths start.
std::optional<PullConfig> ParsePullConfig(const QByteArray& text, const QString& appPath,
                                          QString* error);
// Reads <install>/etc/rulepull.conf.
std::optional<PullConfig> ReadPullConfig(const QString& appPath, QString* error);

// The installation's public key of the feed, <install>/etc/rulefeed.pub; nothing, with the
// reason, when it is missing or not an Ed25519 public key.
std::optional<QByteArray> ReadFeedPublicKey(const QString& appPath, QString* error);

} // namespace rulepull
