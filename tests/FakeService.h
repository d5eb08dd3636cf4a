#pragma once
#include "messaging/FrameScanner.h"
#include "messaging/MessageCodec.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>
#include <vector>

namespace lk::test {

// A stand-in for the message service: accepts one console and records its frames (up to
// `frameLimit` bytes each: file blocks need the largest a peer accepts).
class FakeService {
public:
    explicit FakeService(size_t frameLimit = FrameScanner::kMessageBytes)
        : scanner([this](const char* m, size_t n) { frames.emplace_back(m, n); }, frameLimit) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            peer = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                const QByteArray bytes = socket->readAll();
                scanner.Feed(bytes.constData(), size_t(bytes.size()));
            });
            ++connections;
        });
    }
    quint16 Port() const { return server.serverPort(); }
    // Sends a frame to the console.
    void Send(quint32 type, quint32 msgid, const char* body = nullptr, qint32 sobj = 2) {
        SendFrom(0x7F000001, 0x0A010203, type, msgid, body, sobj);
    }
    // Sends a frame to the console as if from the host `sip`.
    void SendFrom(quint32 sip, quint32 dip, quint32 type, quint32 msgid, const char* body = nullptr,
                  qint32 sobj = 2) {
        TOIHeader h;
        h.type = type;
        h.msgid = msgid;
        h.sip = sip;
        h.sobj = sobj;
        h.dip = dip;
        h.dobj = 6;
        h.data = body;
        char out[1024];
        const size_t n = encoder.EncodeText(h, sizeof out, out);
        peer->write(out, qint64(n));
    }
    TOIHeader Decoded(size_t i) {
        decoder.SetText(frames.at(i).c_str());
        decoder.DecodeHeader();
        return decoder.Header();
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    int connections = 0;
    std::vector<std::string> frames;
    FrameScanner scanner;
    MessageCodec encoder, decoder;
};

} // namespace lk::test
