/*
 * Tracks one console file transfer at a time. OnAnnounce checks the announced folder, name, digest
 * and size and opens the transfer. OnBlock appends data until the announced size is reached.
 * Finish checks length and MD5 before writing through QSaveFile. active_ is the shared state: a
 * second announcement while it is set gets Busy, and a block without it is refused.
 */
#include "detector-sim/FileReceiver.h"

#include "messaging/ConsoleErrors.h"
#include "messaging/ValueSplitter.h"
#include "public/GbkText.h"
#include "public/MD5.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace lk::tools {

void FileReceiver::Reset() {
    active_ = false;
    data_.clear();
}

FileReceiver::Announce FileReceiver::OnAnnounce(const QByteArray& body, QString* why) {
    if (active_)
        return Announce::Busy;
    BodyValues v;
    try {
        // Five values of at most 1024 bytes each, in order: mode, size, folder, name, digest.
        v.Split(body.constData(), 5, 1024);
    } catch (const ConsoleError&) {
        *why = QStringLiteral("announcement value too long");
        return Announce::Refused;
    }
    const QString dir = FromGbk(QByteArray::fromStdString(v[2]));
    const QString name = FromGbk(QByteArray::fromStdString(v[3]));
    const QByteArray md5 = QByteArray::fromStdString(v[4]).trimmed().toLower();
    const qint64 size = qint64(v.Number(1));
    const auto folder = sandbox_.Map(dir);
    if (!folder) {
        *why = QStringLiteral("target folder not allowed: ") + dir;
        return Announce::Refused;
    }
    // The name has to be a single component, so it cannot leave the mapped folder.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') ||
        name == QLatin1String("..") || name == QLatin1String(".")) {
        *why = QStringLiteral("bad file name: ") + name;
        return Announce::Refused;
    }
    if (!QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
             .match(QString::fromLatin1(md5))
             .hasMatch()) {
        *why = QStringLiteral("bad digest");
        return Announce::Refused;
    }
    if (size > kMaxFileBytes) {
        *why = QStringLiteral("file too large");
        return Announce::Refused;
    }
    active_ = true;
    mode_ = v.Number(0);
    size_ = size;
    md5_ = md5;
    // hostPath_ only appears in messages and keeps the console's own separator style.
    hostPath_ = dir + (dir.contains('\\') ? '\\' : '/') + name;
    target_ = *folder + '/' + name;
    data_.clear();
    // A zero-length file is checked and written at once; Finish's result is dropped and Accepted
    // returned.
    if (size_ == 0) { // no block will follow
        QString ignored;
        Finish(&ignored);
    }
    return Announce::Accepted;
}

FileReceiver::Block FileReceiver::OnBlock(const QByteArray& data, QString* what) {
    if (!active_) {
        *what = QStringLiteral("data block without announcement");
        return Block::Refused;
    }
    data_ += data;
    // Blocks have no size limit of their own. Once data_ reaches or passes size_, Finish runs, and
    // an overshoot fails its length check: size 10 with blocks of 6 and 6 gives 12 bytes and
    // Mismatch.
    if (data_.size() < size_)
        return Block::Accepted;
    return Finish(what);
}

FileReceiver::Block FileReceiver::Finish(QString* what) {
    // Every outcome ends the transfer, so a failed file needs a new announcement.
    active_ = false;
    const QByteArray digest = Md5Hex(data_);
    if (data_.size() != size_ || digest != md5_) {
        *what = QStringLiteral("%1: %2 bytes, digest %3; announced %4 bytes, digest %5")
                    .arg(hostPath_)
                    .arg(data_.size())
                    .arg(QString::fromLatin1(digest))
                    .arg(size_)
                    .arg(QString::fromLatin1(md5_));
        data_.clear();
        return Block::Mismatch;
    }
    QDir().mkpath(QFileInfo(target_).absolutePath());
    QSaveFile file(target_);
    if (!file.open(QIODevice::WriteOnly) || file.write(data_) != data_.size() || !file.commit()) {
        *what = hostPath_ + QStringLiteral(": cannot write");
        data_.clear();
        return Block::Mismatch;
    }
    // Only the owner's permission bits of the announced mode are honoured.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    // 0100 is octal, the owner execute bit of a Unix mode: mode 0755 gives the owner read, write
    // and execute, and 0644 gives read and write.
    if (mode_ & 0100)
        perms |= QFile::ExeOwner;
    QFile::setPermissions(target_, perms);
    *what = hostPath_;
    data_.clear();
    return Block::Installed;
}

} // namespace lk::tools
