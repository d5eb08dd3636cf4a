/*
 * Keeps an append-only XML log consistent across crashes. Prepare creates or repairs the file
 * once, and Append writes each record plus the closing tag at end_, syncs it, then stores the new
 * length in the commit side file. When that length or the document's last closing tag cannot
 * restore a damaged file, Repair cuts it back or moves it aside. Each setter clears ready_, so the
 * next Prepare rebuilds using the new root and description.
 */
#include "ScribeFile.h"

#include "ScribeText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace scribe {

namespace {

// fsync after Qt's flush forces the bytes to disk, so a commit written afterwards never points
// past data that is not stored.
bool SyncedWrite(QFile& file, QByteArrayView bytes) {
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return false;
    return ::fsync(file.handle()) == 0;
}

// QSaveFile replaces the target only on commit, so a failed write leaves the old content in place.
bool SaveWhole(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

void ScribeFile::Initialize(const QString& path, int mode) {
    path_ = path;
    // Any mode number other than Fresh's 1 means Keep.
    mode_ = mode == int(Mode::Fresh) ? Mode::Fresh : Mode::Keep;
    ready_ = false;
}

void ScribeFile::SetRoot(QByteArrayView openTag, QByteArrayView closeTag) {
    // Valid only when both tags name the same element: "<log>" without its first byte and "</log>"
    // without its first two both leave "log>".
    const bool valid = IsPlainTag(openTag, false) && IsPlainTag(closeTag, true) &&
                       openTag.sliced(1) == closeTag.sliced(2);
    open_ = valid ? openTag.toByteArray() : QByteArrayLiteral("<root>");
    close_ = valid ? closeTag.toByteArray() : QByteArrayLiteral("</root>");
    ready_ = false;
}

void ScribeFile::SetDescribe(QByteArrayView comment) {
    if (IsComment(comment)) {
        describe_ = comment.toByteArray();
    } else {
        QByteArray text = EscapeRecord(comment);
        // Spacing out dashes keeps "--" out of the text, since an XML comment cannot contain it.
        text.replace("-", "- ");
        describe_ = "<!-- " + text + " -->";
    }
    ready_ = false;
}

QByteArray ScribeFile::Header() const {
    QByteArray header = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n";
    if (!describe_.isEmpty())
        header += describe_ + "\n";
    return header + open_ + "\n";
}

QByteArray ScribeFile::Tail() const {
    return close_ + "\n";
}

bool ScribeFile::WriteFresh() {
    const QByteArray header = Header();
    if (!SaveWhole(path_, header + Tail()))
        return false;
    // The closing tag starts right after the header, so that is where the first record goes.
    end_ = header.size();
    ready_ = WriteCommit(end_);
    return ready_;
}

bool ScribeFile::WriteCommit(qint64 length) {
    return SaveWhole(CommitPath(), QByteArray::number(length));
}

qint64 ScribeFile::ReadCommit() const {
    QFile file(CommitPath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 length = file.read(32).trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

bool ScribeFile::MoveAside() {
    for (int n = 1; n < 1000; ++n) {
        const QString aside = path_ + QStringLiteral(".broken-%1").arg(n);
        if (!QFileInfo::exists(aside))
            return QFile::rename(path_, aside);
    }
    return false;
}

bool ScribeFile::Repair(const QByteArray& content) {
    // A whole document under our root: keep it, the end is its last closing tag.
    if (IsWellFormedDocument(content) && content.contains(open_)) {
        // Any bytes after the last closing tag are cut off and the tail rewritten in their place.
        const qsizetype at = content.lastIndexOf(close_);
        if (at >= 0) {
            if (content.sliced(at) != Tail()) {
                QFile file(path_);
                if (!file.open(QIODevice::ReadWrite) || !file.resize(at) || !file.seek(at) ||
                    !SyncedWrite(file, Tail()))
                    return false;
            }
            end_ = at;
            ready_ = WriteCommit(end_);
            return ready_;
        }
    }
    // Broken by an interrupted append: back to the last committed length.
    const qint64 committed = ReadCommit();
    // The committed prefix is kept only if it still forms a whole document once the tail is
    // appended.
    if (committed > 0 && committed <= content.size() &&
        IsWellFormedDocument(content.left(committed) + Tail())) {
        QFile file(path_);
        if (!file.open(QIODevice::ReadWrite) || !file.resize(committed) || !file.seek(committed) ||
            !SyncedWrite(file, Tail()))
            return false;
        end_ = committed;
        ready_ = true;
        return true;
    }
    // Otherwise the damaged file is renamed aside and a fresh one begun.
    return MoveAside() && WriteFresh();
}

bool ScribeFile::Prepare() {
    if (ready_)
        return true;
    if (path_.isEmpty())
        return false;
    QFile file(path_);
    if (mode_ == Mode::Fresh || !file.exists()) {
        mode_ = Mode::Keep; // a fresh start happens once, not at every re-preparation
        return WriteFresh();
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();
    return Repair(content);
}

bool ScribeFile::Append(QByteArrayView record) {
    if (!Prepare())
        return false;
    QByteArray line;
    if (IsWellFormedFragment(record))
        line = record.toByteArray();
    else
        line = "<malformedrecord>" + EscapeRecord(record) + "</malformedrecord>";
    line += "\n";
    QFile file(path_);
    // The record overwrites the old closing tag, and the tail is written again after it.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(end_) || !SyncedWrite(file, line + Tail())) {
        ready_ = false; // the next call repairs from the committed length
        return false;
    }
    file.close();
    // The record's bytes are added to end_; e.g. end_ 60 plus a 20-byte record and its newline
    // gives 81.
    end_ += line.size();
    return WriteCommit(end_);
}

bool ScribeFile::Clear() {
    if (path_.isEmpty())
        return false;
    return WriteFresh();
}

} // namespace scribe
