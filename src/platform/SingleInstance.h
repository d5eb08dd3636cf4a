#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace lk {

class LocalFrameReader;

// One console per installation. The first start holds a lock file and listens on a local
// socket named after the installation directory; a later start finds the lock taken, asks
// the running console to raise its window, and should then end with exit code 0.
// The same socket carries the copy-data records of the parameter set-up tool.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& appPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "larkspur-" and a hash of the canonical installation directory.
    static QString ServerName(const QString& appPath);

    // True: this is the running console now, listening. False: another one runs (it has
    // been asked to raise itself), or the socket could not be set up.
    bool TryBecomePrimary(int connectTimeoutMs = 3000);
    bool IsPrimary() const { return server_ != nullptr; }
    const QString& Name() const { return name_; }

signals:
    void raiseRequested();
    void copyDataReceived(int kind, QByteArray bytes);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket, LocalFrameReader& reader);

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace lk
