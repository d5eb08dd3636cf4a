/*
 * Builds the detector's file announcement. ReadFileAnnouncement fills it from a local file's name,
 * size and MD5 digest, and Body renders it as CRLF-separated key:value lines, with the folder and
 * file names converted to GBK.
 */
#include "rules/upgrade/FileAnnouncement.h"

#include "public/GbkText.h"
#include "public/MD5.h"

#include <QFileInfo>
#include <limits>

namespace lk {

QByteArray FileAnnouncement::Body() const {
    QByteArray body;
    body += "filemode:" + QByteArray::number(filemode) + "\r\n";
    body += "filesize:" + QByteArray::number(filesize) + "\r\n";
    body += "dirname:" + ToGbk(dirname) + "\r\n";
    body += "filename:" + ToGbk(filename) + "\r\n";
    body += "md5sum:" + md5sum;
    return body;
}

std::optional<FileAnnouncement> ReadFileAnnouncement(const QString& localPath,
                                                     const QString& targetDir) {
    const QFileInfo info(localPath);
    FileAnnouncement a;
    a.filename = info.fileName();
    if (a.filename.size() > FileAnnouncement::kMaxNameChars)
        return std::nullopt;
    // Checked before the quint32 cast below, so a file too large for the 32-bit length field gives
    // no announcement instead of a wrapped length.
    if (info.size() > std::numeric_limits<quint32>::max())
        return std::nullopt;
    a.dirname = targetDir;
    a.localPath = localPath;
    if (const auto digest = Md5FileHex(localPath)) {
        a.filesize = quint32(info.size());
        a.md5sum = *digest;
    }
    return a;
}

} // namespace lk
