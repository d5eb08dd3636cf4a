/*
 * Answers a single HTTP request on one TLS socket by serving a file from the server's folder.
 * OnReadyRead collects the request head up to a size limit. Answer then checks the method, path
 * and range and writes the response head, and Pump streams the body from the file in chunks as the
 * socket drains. The object is a child of the socket, so it lives as long as the connection, which
 * is deleted after a disconnect, an error or an idle timeout.
 */
#include "rulefeed/FeedConnection.h"

#include "rulefeed/FeedHttp.h"
#include "rulefeed/FeedServer.h"

#include <QFileInfo>
#include <QSslSocket>

namespace rulefeed {

namespace {

// Upper bound both on one read from the file and on the unsent bytes Pump lets queue in the
// socket.
constexpr qint64 kChunkBytes = 64 * 1024;

// Only the extension is checked: names ending in .json are sent as JSON and everything else as raw
// bytes.
QByteArray ContentType(const QString& name) {
    return name.endsWith(QLatin1String(".json")) ? QByteArrayLiteral("application/json")
                                                 : QByteArrayLiteral("application/octet-stream");
}

} // namespace

FeedConnection::FeedConnection(QSslSocket* socket, FeedServer& server)
    : QObject(socket), socket_(socket), server_(server) {
    // The idle timer restarts on each read and each Pump pass; if it ever runs out, the socket is
    // aborted.
    idle_.setSingleShot(true);
    idle_.setInterval(FeedServer::kIdleTimeoutMs);
    connect(&idle_, &QTimer::timeout, socket_, &QSslSocket::abort);
    connect(socket_, &QSslSocket::readyRead, this, &FeedConnection::OnReadyRead);
    // Each batch of bytes that goes out wakes Pump to queue more of the body.
    connect(socket_, &QSslSocket::bytesWritten, this, &FeedConnection::Pump);
    connect(socket_, &QSslSocket::disconnected, socket_, &QObject::deleteLater);
    // A failed handshake or a reset ends the connection; it is deleted once closed.
    connect(socket_, &QSslSocket::errorOccurred, socket_, [this] {
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            socket_->deleteLater();
    });
    idle_.start();
}

void FeedConnection::OnReadyRead() {
    if (answering_) {
        // Once answering, further input is read and dropped so it does not pile up in the socket.
        socket_->readAll(); // one request per connection; anything after it is ignored
        return;
    }
    idle_.start();
    // Reads no more than the limit plus the four-byte blank-line terminator allow, so head_ never
    // grows past kMaxRequestHeadBytes + 4.
    head_.append(socket_->read(kMaxRequestHeadBytes + 4 - head_.size()));
    const qsizetype end = head_.indexOf("\r\n\r\n");
    if (end < 0) {
        // With no terminator yet, the connection waits for more bytes, unless the head already
        // exceeds the limit, in which case a 431 answer ends it.
        if (head_.size() > kMaxRequestHeadBytes) {
            answering_ = true;
            SendStatus(431, "Request Header Fields Too Large");
        }
        return;
    }
    answering_ = true;
    const std::optional<HttpRequestHead> request =
        ParseRequestHead(QByteArrayView(head_).first(end));
    Answer(request ? &*request : nullptr);
}

void FeedConnection::SendStatus(int status, const QByteArray& reason,
                                const QByteArray& extraHeaders) {
    // The status line doubles as a short text body, such as "404 Not Found".
    const QByteArray body = QByteArray::number(status) + ' ' + reason + '\n';
    socket_->write(
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body);
    // Every status answer closes the connection once it has been sent.
    Finish();
}

void FeedConnection::Answer(const HttpRequestHead* request) {
    // Logs one line per answer through the server's served signal: the method, path and status,
    // plus the range text when a range was asked for.
    const auto log = [this, request](int status, const QByteArray& range = {}) {
        QString line = request ? QString::fromLatin1(request->method + " /") + request->fileName
                               : QStringLiteral("(bad request)");
        line += QLatin1Char(' ') + QString::number(status);
        if (!range.isEmpty())
            line += QLatin1Char(' ') + QString::fromLatin1(range);
        emit server_.served(line);
    };
    if (!request) {
        log(400);
        return SendStatus(400, "Bad Request");
    }
    const bool head = request->method == "HEAD";
    if (request->method != "GET" && !head) {
        log(405);
        return SendStatus(405, "Method Not Allowed", "Allow: GET, HEAD\r\n");
    }
    const QString path = server_.Folder().filePath(request->fileName);
    // The file is served only if the parsed request marked its path valid, names a file, and that
    // name is a regular file in the folder.
    if (!request->validPath || request->fileName.isEmpty() || !QFileInfo(path).isFile()) {
        log(404);
        return SendStatus(404, "Not Found");
    }
    file_.setFileName(path);
    // An existing file that cannot be opened is reported as 403.
    if (!file_.open(QIODevice::ReadOnly)) {
        log(403);
        return SendStatus(403, "Forbidden");
    }
    const qint64 size = file_.size();
    qint64 first = 0;
    qint64 last = size - 1;
    QByteArray status = "200 OK";
    QByteArray extra;
    QByteArray rangeText;
    // When the server ignores ranges, a ranged request gets the whole file with a 200.
    const std::optional<ByteRange> range = server_.RangesIgnored() ? std::nullopt : request->range;
    if (range) {
        rangeText = "bytes=" + QByteArray::number(range->first) + '-' +
                    (range->last >= 0 ? QByteArray::number(range->last) : "");
        // A start at or past the end cannot be served, so bytes=1000- on a 1000-byte file gives
        // 416 with the size in Content-Range.
        if (range->first >= size) {
            log(416, rangeText);
            return SendStatus(416, "Range Not Satisfiable",
                              "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");
        }
        first = range->first;
        // An open end, or an end past the file, is clamped to the last byte: bytes=200- on a
        // 1000-byte file sends 200-999, which is 800 bytes.
        if (range->last >= 0 && range->last < last)
            last = range->last;
        status = "206 Partial Content";
        extra = "Content-Range: bytes " + QByteArray::number(first) + '-' +
                QByteArray::number(last) + '/' + QByteArray::number(size) + "\r\n";
    }
    log(range ? 206 : 200, rangeText);
    // HEAD gets the same headers, Content-Length included, but no body bytes are queued.
    remaining_ = head ? 0 : last - first + 1;
    socket_->write("HTTP/1.1 " + status + "\r\nContent-Type: " + ContentType(request->fileName) +
                   "\r\nContent-Length: " + QByteArray::number(last - first + 1) +
                   "\r\nAccept-Ranges: bytes\r\n" + extra +
                   "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
    // The head already promised a body from this offset, so a failed seek aborts the connection.
    if (!file_.seek(first)) {
        socket_->abort();
        return;
    }
    // TakeBreak can return a byte count after which the body stops early; a negative value puts no
    // cut in place.
    cutAfter_ = server_.TakeBreak(remaining_);
    Pump();
}

void FeedConnection::Pump() {
    // bytesWritten also fires after status answers and after the body is done; with no open file
    // there is nothing to send.
    if (!answering_ || !file_.isOpen())
        return;
    idle_.start();
    // Queues at most about one chunk ahead, so a large file is never held in memory at once; the
    // next bytesWritten brings the next pass.
    while (remaining_ > 0 && socket_->bytesToWrite() < kChunkBytes) {
        qint64 want = qMin(remaining_, kChunkBytes);
        if (cutAfter_ >= 0)
            want = qMin(want, cutAfter_);
        // A cut count of zero stops the loop even while body bytes remain.
        if (want == 0)
            break;
        const QByteArray chunk = file_.read(want);
        if (chunk.isEmpty()) { // the file shrank under us
            socket_->abort();
            return;
        }
        socket_->write(chunk);
        remaining_ -= chunk.size();
        if (cutAfter_ >= 0)
            cutAfter_ -= chunk.size();
    }
    // Either the whole body is queued or the cut point was reached. In both cases the file closes
    // and the connection ends, and a cut connection sends less than its Content-Length.
    if (remaining_ == 0 || cutAfter_ == 0) {
        file_.close();
        Finish();
    }
}

// Every path that ends normally comes here; the disconnected signal that follows deletes the
// socket and this object with it.
void FeedConnection::Finish() {
    // Closes once everything written has gone out.
    socket_->disconnectFromHost();
}

} // namespace rulefeed
