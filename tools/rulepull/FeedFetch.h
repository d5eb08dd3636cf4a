#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

class QNetworkAccessManager;

namespace rulepull {

// One file fetched from the feed into memory, never more than a set number of bytes. A
// resumable fetch whose transfer breaks after bringing some bytes asks for the rest (a Range
// from where it broke) or, when the server sends the whole file again, starts over; it gives up
// after kMaxAttempts transfers.
class FeedFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxAttempts = 5;

    FeedFetch(QNetworkAccessManager& network, const QSslConfiguration& tls, int timeoutMs,
              QObject* parent = nullptr);
    ~FeedFetch() override;

    void Start(const QUrl& url, qint64 limit, bool resumable);
    void Abort();

    bool Ok() const { return ok_; }
    const QByteArray& Bytes() const { return bytes_; }
    // Why the fetch failed, naming the file.
    const QString& Error() const { return error_; }
    // The file was larger than the limit the fetch was started with.
    bool TooLarge() const { return tooLarge_; }
    // Transfers made, the first included.
    int Attempts() const { return attempts_; }

signals:
    void progress(qint64 received);
    void finished();

private:
    void Request();
    void OnReadyRead();
    void OnFinished();
    bool TakeStatus();
    void Fail(const QString& reason);
    QString TransportError(QNetworkReply::NetworkError code, const QString& text) const;

    QNetworkAccessManager& network_;
    QSslConfiguration tls_;
    int timeoutMs_;
    QUrl url_;
    qint64 limit_ = 0;
    bool resumable_ = false;

    QPointer<QNetworkReply> reply_;
    QByteArray bytes_;
    QList<QSslError> sslErrors_;
    int attempts_ = 0;
    qint64 attemptBytes_ = 0;
    bool statusTaken_ = false;
    bool aborting_ = false;
    bool done_ = false;
    bool ok_ = false;
    bool tooLarge_ = false;
    QString error_;
};

} // namespace rulepull
