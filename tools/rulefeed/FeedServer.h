#pragma once
#include <QDir>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <optional>

namespace rulefeed {

// The small HTTPS server of a feed: answers GET (and HEAD) for the plain files of one folder,
// whole or from a byte on (a Range of one span), one request per connection. Nothing outside
// the folder can be named. Without a TLS configuration it speaks plain HTTP (a local mirror).
class FeedServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kIdleTimeoutMs = 30000;
    // Connections beyond this many at once are closed as soon as they are accepted.
    static constexpr int kMaxConnections = 64;

    explicit FeedServer(const QString& folder, QObject* parent = nullptr);

    // Applies to the connections accepted from now on; nothing: plain HTTP.
    void SetTls(std::optional<QSslConfiguration> tls) { tls_ = std::move(tls); }
    // The server's certificate (with its chain after it) and its EC or RSA key, both PEM.
    static std::optional<QSslConfiguration> LoadTls(const QString& certPath, const QString& keyPath,
                                                    QString* error);

    // Cuts each of the next `count` transfers of a file after `afterBytes` bytes of its body, as a
    // connection that breaks would: how clients rehearse resuming.
    void BreakTransfers(int count, qint64 afterBytes);

    // Serves whole files even when asked for a range, as some servers do.
    void IgnoreRanges(bool ignore) { ignoreRanges_ = ignore; }
    bool RangesIgnored() const { return ignoreRanges_; }

    // For a transfer of a body of `bodyBytes`: how many of them go out before the connection is
    // cut, or -1 when it is not cut. Bodies no longer than the cut are sent whole.
    qint64 TakeBreak(qint64 bodyBytes);
    const QDir& Folder() const { return folder_; }

signals:
    // One line per answered request: method, path, status, and the range when there was one.
    void served(const QString& line);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QDir folder_;
    std::optional<QSslConfiguration> tls_;
    bool ignoreRanges_ = false;
    int breaksLeft_ = 0;
    qint64 breakAfter_ = 0;
};

} // namespace rulefeed
