#pragma once
#include "detector-sim/DetectorHost.h"

#include <QByteArray>
#include <QString>

namespace lk::tools {

// The receiving side of the console's file transfer: an announcement names the file (mode,
// length, target folder, name, MD5 digest), data blocks follow, and the file is installed in
// the announced folder only when its length and digest match.
class FileReceiver {
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    enum class Announce { Accepted, Busy, Refused };
    enum class Block { Accepted, Installed, Mismatch, Refused };

    explicit FileReceiver(const Sandbox& sandbox) : sandbox_(sandbox) {}

    // Forgets a transfer in progress.
    void Reset();
    Announce OnAnnounce(const QByteArray& body, QString* why);
    Block OnBlock(const QByteArray& data, QString* what);

    bool Busy() const { return active_; }
    // The installed file's path inside the sandbox (after Installed).
    const QString& InstalledPath() const { return target_; }

private:
    Block Finish(QString* what);

    const Sandbox& sandbox_;
    bool active_ = false;
    quint32 mode_ = 0;
    qint64 size_ = 0;
    QString hostPath_;
    QString target_;
    QByteArray md5_;
    QByteArray data_;
};

} // namespace lk::tools
