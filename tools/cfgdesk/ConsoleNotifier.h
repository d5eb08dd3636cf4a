#pragma once
#include "cfgdesk/InstallationSetup.h"

#include <QList>
#include <QObject>
#include <QString>

class QLocalSocket;
class QTimer;

namespace cfgdesk {

// Hands copy-data records to the console running for an installation, over its local
// socket, without blocking: one connection, the records in order, then `finished`. A console
// that does not run is not an error; `finished(false)` says so. `finished` always comes from
// the event loop, never from inside Send().
class ConsoleNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5000;

    explicit ConsoleNotifier(const QString& appPath, QObject* parent = nullptr);
    ~ConsoleNotifier() override;

    // A send still under way is abandoned (and reports false) first.
    void Send(const QList<ConsoleRecord>& records);
    bool Busy() const { return socket_ != nullptr; }

signals:
    void finished(bool delivered);

private:
    void Finish(bool delivered);

    QString serverName_;
    QByteArray pending_;
    QLocalSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    bool connected_ = false;
};

} // namespace cfgdesk
