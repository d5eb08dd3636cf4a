#include "rulepull/PullConfig.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "rulefeed/FeedSignature.h"

#include <QDir>
#include <QFile>

namespace rulepull {

namespace {

constexpr qint64 kMaxConfBytes = 64 * 1024;
constexpr qint64 kMaxCaBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxKeyBytes = 64 * 1024;

std::optional<PullConfig> Fail(QString* error, const QString& text) {
    if (error)
        *error = QStringLiteral("etc/rulepull.conf: ") + text;
    return std::nullopt;
}

// The file's bytes; nothing when it cannot be read or is larger than `limit`.
std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

std::optional<QNetworkProxy> ParseProxy(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    QNetworkProxy::ProxyType type;
    if (url.scheme() == u"http")
        type = QNetworkProxy::HttpProxy;
    else if (url.scheme() == u"socks5")
        type = QNetworkProxy::Socks5Proxy;
    else
        return std::nullopt;
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 ||
        (!url.path().isEmpty() && url.path() != u"/"))
        return std::nullopt;
    return QNetworkProxy(type, url.host(), quint16(url.port()), url.userName(), url.password());
}

} // namespace

std::optional<PullConfig> ParsePullConfig(const QByteArray& text, const QString& appPath,
                                          QString* error) {
    QString url;
    QString cafile;
    QString proxy;
    QString insecure;
    QString timeout;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "url")
            url = value;
        else if (key == "cafile")
            cafile = value;
        else if (key == "proxy")
            proxy = value;
        else if (key == "insecure_http")
            insecure = value;
        else if (key == "timeout")
            timeout = value;
    }

    PullConfig config;
    if (!insecure.isEmpty() && insecure != u"0" && insecure != u"1")
        return Fail(error, QStringLiteral("insecure_http must be 0 or 1"));
    config.insecureHttp = insecure == u"1";

    if (url.isEmpty())
        return Fail(error, QStringLiteral("no feed address (url=https://.../)"));
    config.base = QUrl(url, QUrl::StrictMode);
    const QString scheme = config.base.scheme();
    if (!config.base.isValid() || config.base.host().isEmpty() || config.base.hasQuery() ||
        config.base.hasFragment() || !config.base.userInfo().isEmpty() ||
        (scheme != u"https" && scheme != u"http"))
        return Fail(error, QStringLiteral("url is not an https:// address: ") + url);
    if (scheme == u"http" && !config.insecureHttp)
        return Fail(error, QStringLiteral("url must be https:// (a plain http:// mirror needs "
                                          "insecure_http=1)"));
    if (!config.base.path().endsWith(QLatin1Char('/')))
        config.base.setPath(config.base.path() + QLatin1Char('/'));

    if (!cafile.isEmpty()) {
        const QString path = QDir::isAbsolutePath(cafile) ? cafile : QDir(appPath).filePath(cafile);
        const std::optional<QByteArray> pem = ReadSmallFile(path, kMaxCaBytes);
        if (!pem)
            return Fail(error, QStringLiteral("cannot read cafile ") + path);
        config.caCertificates = QSslCertificate::fromData(*pem, QSsl::Pem);
        if (config.caCertificates.isEmpty())
            return Fail(error, QStringLiteral("no PEM certificate in cafile ") + path);
    }

    if (!proxy.isEmpty()) {
        config.proxy = ParseProxy(proxy);
        if (!config.proxy)
            return Fail(error, QStringLiteral("proxy must be http://HOST:PORT or "
                                              "socks5://HOST:PORT"));
    }

    if (!timeout.isEmpty()) {
        bool ok = false;
        config.timeoutSeconds = timeout.toInt(&ok);
        if (!ok || config.timeoutSeconds < 1 ||
            config.timeoutSeconds > PullConfig::kMaxTimeoutSeconds)
            return Fail(error, QStringLiteral("timeout must be 1 to %1 seconds")
                                   .arg(PullConfig::kMaxTimeoutSeconds));
    }
    return config;
}

std::optional<PullConfig> ReadPullConfig(const QString& appPath, QString* error) {
    const std::optional<QByteArray> text =
        ReadSmallFile(lk::AppFile(appPath, lk::InstallPaths::kRulePullConf), kMaxConfBytes);
    if (!text)
        return Fail(error, QStringLiteral("cannot be read"));
    return ParsePullConfig(*text, appPath, error);
}

std::optional<QByteArray> ReadFeedPublicKey(const QString& appPath, QString* error) {
    const std::optional<QByteArray> pem =
        ReadSmallFile(lk::AppFile(appPath, lk::InstallPaths::kRuleFeedKey), kMaxKeyBytes);
    if (!pem || !rulefeed::IsFeedPublicKey(*pem)) {
        if (error)
            *error = QStringLiteral("etc/rulefeed.pub: no Ed25519 public key (PEM) of the feed");
        return std::nullopt;
    }
    return pem;
}

} // namespace rulepull
