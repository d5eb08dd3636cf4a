#pragma once
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTimer>

class QSslSocket;

namespace rulefeed {

class FeedServer;
struct HttpRequestHead;

// One client of the feed server: reads one request head, answers it and closes.
class FeedConnection : public QObject {
    Q_OBJECT
public:
    FeedConnection(QSslSocket* socket, FeedServer& server);

private:
    void OnReadyRead();
    void Answer(const HttpRequestHead* request);
    void SendStatus(int status, const QByteArray& reason, const QByteArray& extraHeaders = {});
    void Pump();
    void Finish();

    QSslSocket* socket_;
    FeedServer& server_;
    QTimer idle_;
    QByteArray head_;
    bool answering_ = false;
    QFile file_;
    qint64 remaining_ = 0;
    qint64 cutAfter_ = -1; // body bytes left before a rehearsed break, -1: none
};

} // namespace rulefeed
