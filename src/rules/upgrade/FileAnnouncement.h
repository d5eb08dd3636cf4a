#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace lk {

// What the detector is told about a file before its blocks come: length, mode, digest and
// where it goes.
struct FileAnnouncement {
    static constexpr quint32 kFileMode = 448; // octal 700
    static constexpr int kMaxNameChars = 250;

    quint32 filesize = 0;
    quint32 filemode = kFileMode;
    QByteArray md5sum; // 32 lower-case hexadecimal digits; empty when the file cannot be read
    QString dirname;
    QString filename;
    QString localPath; // not sent

    // The announcement body (GBK): mode, size, folder, name and digest lines, no line end
    // after the digest.
    QByteArray Body() const;
};

// The announcement of a local file for a target folder. A file that cannot be read gives
// length 0 and an empty digest; none when its name is longer than the limit or the file is
// too large for the length field.
std::optional<FileAnnouncement> ReadFileAnnouncement(const QString& localPath,
                                                     const QString& targetDir);

} // namespace lk
