/*
 * Fetches one URL into memory under a byte limit, asking again for the rest when a resumable
 * transfer breaks part-way. Start resets the state and calls Request, which opens the single live
 * reply and connects its signals. OnReadyRead appends chunks once TakeStatus has accepted the HTTP
 * status. OnFinished then completes the fetch, asks again with a Range header, or fails. Every
 * ending sets done_ and emits finished, through Fail or through OnFinished's success branch, so
 * each Start ends in one finished signal.
 */
#include "rulepull/FeedFetch.h"

#include "rulefeed/FeedHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace rulepull {

FeedFetch::FeedFetch(QNetworkAccessManager& network, const QSslConfiguration& tls, int timeoutMs,
                     QObject* parent)
    : QObject(parent), network_(network), tls_(tls), timeoutMs_(timeoutMs) {}

FeedFetch::~FeedFetch() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

// Clearing bytes_ matters because Request sends a Range header whenever bytes_ is non-empty, so
// leftovers from an earlier Start would turn the first transfer into a resume.
void FeedFetch::Start(const QUrl& url, qint64 limit, bool resumable) {
    url_ = url;
    limit_ = limit;
    resumable_ = resumable;
    bytes_.clear();
    attempts_ = 0;
    done_ = ok_ = tooLarge_ = false;
    error_.clear();
    Request();
}

void FeedFetch::Abort() {
    if (done_)
        return;
    aborting_ = true;
    if (reply_)
        reply_->abort();
}

QString FeedFetch::TransportError(QNetworkReply::NetworkError code, const QString& text) const {
    const QString server = url_.host() + QLatin1Char(':') +
                           QString::number(url_.port(url_.scheme() == u"http" ? 80 : 443));
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused by ") + server;
    case QNetworkReply::RemoteHostClosedError:
        return server + QStringLiteral(" closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server ") + url_.host() + QStringLiteral(" not found");
    // Both codes are worded as a timeout in whole seconds: 30000 ms prints 30 s, and 1500 ms
    // prints 1 s.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("no answer from ") + server +
               QStringLiteral(" within %1 s").arg(timeoutMs_ / 1000);
    case QNetworkReply::SslHandshakeFailedError:
        if (!sslErrors_.isEmpty())
            return QStringLiteral("the certificate of ") + server +
                   QStringLiteral(" is not trusted: ") + sslErrors_.first().errorString();
        return QStringLiteral("TLS with ") + server + QStringLiteral(" failed: ") + text;
    default:
        return text;
    }
}

void FeedFetch::Request() {
    // These are per-transfer values: a retry must judge its own status and count only its own
    // bytes for the retry rule in OnFinished.
    ++attempts_;
    attemptBytes_ = 0;
    statusTaken_ = false;
    sslErrors_.clear();
    QNetworkRequest request(url_);
    request.setSslConfiguration(tls_);
    request.setTransferTimeout(timeoutMs_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    // With 1000 bytes kept, the retry asks for bytes=1000-, the rest of the file from that offset.
    if (!bytes_.isEmpty())
        request.setRawHeader("Range", "bytes=" + QByteArray::number(bytes_.size()) + '-');
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &FeedFetch::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &FeedFetch::OnFinished);
    connect(reply_, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { sslErrors_ = errors; });
}

// Decides, once per transfer, what its body is: the whole file (200), which replaces what was
// kept, or the rest of it (206 from the byte asked for). False (and the fetch failed) otherwise.
bool FeedFetch::TakeStatus() {
    // OnReadyRead runs many times and OnFinished calls this again, so the status is judged only on
    // the first call of each transfer.
    if (statusTaken_)
        return true;
    statusTaken_ = true;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200) {
        bytes_.clear();
        return true;
    }
    // A 206 counts only when a resume was asked for and the Content-Range starts exactly at the
    // bytes kept. A 206 answer to a first request falls through to the failure below.
    if (status == 206 && !bytes_.isEmpty()) {
        const std::optional<rulefeed::ContentRange> range =
            rulefeed::ParseContentRange(reply_->rawHeader("Content-Range"));
        if (range && range->first == bytes_.size())
            return true;
        Fail(QStringLiteral("the server resumed ") + url_.fileName() +
             QStringLiteral(" at the wrong place"));
        return false;
    }
    const QString reason =
        reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().left(80);
    Fail(QStringLiteral("the server answered %1 %2 for ").arg(status).arg(reason).simplified() +
         QLatin1Char(' ') + url_.fileName());
    return false;
}

void FeedFetch::OnReadyRead() {
    if (done_ || !reply_ || !TakeStatus())
        return;
    // Reading at most one byte past the limit is enough to detect an oversized file: with a limit
    // of 100 and 100 bytes kept, one byte is read, and any byte makes 101 > 100.
    const QByteArray chunk = reply_->read(limit_ - bytes_.size() + 1);
    bytes_.append(chunk);
    attemptBytes_ += chunk.size();
    if (bytes_.size() > limit_) {
        tooLarge_ = true;
        Fail(url_.fileName() + QStringLiteral(" is larger than %1 bytes").arg(limit_));
        return;
    }
    emit progress(bytes_.size());
}

void FeedFetch::OnFinished() {
    QNetworkReply* reply = reply_;
    if (!reply || done_)
        return;
    reply->deleteLater();
    const QNetworkReply::NetworkError code = reply->error();
    if (aborting_) {
        reply_ = nullptr;
        return Fail(QStringLiteral("cancelled"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A non-zero status means the server answered even if the transfer then broke, so the status
    // is judged and buffered data is read before anything else is decided.
    if (code == QNetworkReply::NoError || status != 0) {
        // An answer from the server: its status says whether the body is the file.
        if (!TakeStatus())
            return;
        // This drains data still buffered in the reply, which may fail the fetch by exceeding the
        // limit; done_ then shows that.
        OnReadyRead();
        if (done_)
            return;
        if (code == QNetworkReply::NoError) {
            reply_ = nullptr;
            done_ = ok_ = true;
            emit finished();
            return;
        }
    }
    reply_ = nullptr;
    // A transfer that broke after bringing bytes is taken up again where it broke.
    const bool broke = code != QNetworkReply::OperationCanceledError &&
                       code != QNetworkReply::TimeoutError &&
                       code != QNetworkReply::SslHandshakeFailedError;
    // A retry needs all of these: a resumable fetch, a break that was not a timeout, cancel or TLS
    // handshake failure, at least one byte in this transfer, and fewer than kMaxAttempts transfers
    // so far. With 5, the fifth broken transfer fails.
    if (resumable_ && broke && attemptBytes_ > 0 && attempts_ < kMaxAttempts) {
        Request();
        return;
    }
    if (attemptBytes_ > 0 || attempts_ > 1)
        return Fail(QStringLiteral("the transfer of ") + url_.fileName() +
                    QStringLiteral(" broke after %1 bytes (%2 attempts): ")
                        .arg(bytes_.size())
                        .arg(attempts_) +
                    TransportError(code, reply->errorString()));
    Fail(TransportError(code, reply->errorString()));
}

void FeedFetch::Fail(const QString& reason) {
    if (done_)
        return;
    // Setting done_ first makes a second Fail or a late OnFinished do nothing.
    done_ = true;
    ok_ = false;
    error_ = reason;
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    emit finished();
}

} // namespace rulepull
