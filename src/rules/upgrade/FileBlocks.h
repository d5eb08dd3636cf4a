#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

namespace lk {

// Reads a file in the transfer's blocks: at most 3072 bytes each, in order.
class FileBlocks {
public:
    static constexpr qint64 kBlockBytes = 3072;

    explicit FileBlocks(const QString& path) : file_(path) {}
    bool Open() { return file_.open(QIODevice::ReadOnly); }
    bool AtEnd() const { return file_.atEnd(); }
    // The next block; empty at the end or on a read error.
    QByteArray Next() { return file_.read(kBlockBytes); }
    qint64 Size() const { return file_.size(); }

private:
    QFile file_;
};

} // namespace lk
