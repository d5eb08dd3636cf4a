#include "sv/SessionLogFollower.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace sv {

SessionLogFollower::SessionLogFollower(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), watcher_(new QFileSystemWatcher(this)),
      poll_(new QTimer(this)) {
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &SessionLogFollower::Refresh);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &SessionLogFollower::Refresh);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &SessionLogFollower::Refresh);
}

void SessionLogFollower::SetFollowing(bool on) {
    if (on == Following())
        return;
    if (on) {
        poll_->start();
        const QFileInfo info(path_);
        watcher_->addPath(info.absolutePath());
        if (info.exists())
            watcher_->addPath(info.absoluteFilePath());
        Refresh();
    } else {
        poll_->stop();
        if (!watcher_->files().isEmpty())
            watcher_->removePaths(watcher_->files());
        if (!watcher_->directories().isEmpty())
            watcher_->removePaths(watcher_->directories());
    }
}

bool SessionLogFollower::Following() const {
    return poll_->isActive();
}

void SessionLogFollower::Forget() {
    size_ = -1;
    modified_ = {};
    header_.clear();
    lastStart_ = -1;
    lastRecord_.clear();
    recordsEnd_ = -1;
}

void SessionLogFollower::Refresh() {
    const QFileInfo info(path_);
    if (!info.exists()) {
        const QString problem = QStringLiteral("找不到文件 %1").arg(path_);
        if (!seen_ || size_ >= 0 || problem != problem_) {
            Forget();
            problem_ = problem;
            seen_ = true;
            emit updated(true, {}, problem_);
        }
        return;
    }
    // A file replaced by a rename drops out of the watch; take it up again.
    if (Following() && !watcher_->files().contains(info.absoluteFilePath()))
        watcher_->addPath(info.absoluteFilePath());
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (seen_ && size == size_ && modified == modified_)
        return;
    if (!(seen_ && recordsEnd_ >= 0 && size >= recordsEnd_ && ReadAppended(size)))
        ReadAll();
    size_ = size;
    modified_ = modified;
}

void SessionLogFollower::ReadAll() {
    QFile file(path_);
    QList<SessionRecord> records;
    QString problem;
    Forget();
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("无法打开 %1：%2").arg(path_, file.errorString());
    } else {
        const QByteArray bytes = file.readAll();
        SessionLogRead read = SessionLogReader::Parse(bytes);
        problem = read.Problem(bytes.size());
        if (read.headerEnd >= 0) {
            header_ = bytes.left(read.headerEnd);
            recordsEnd_ = read.recordsEnd;
            if (!read.records.isEmpty()) {
                lastStart_ = read.records.last().offset;
                lastRecord_ = bytes.mid(lastStart_, recordsEnd_ - lastStart_);
            }
        }
        records = std::move(read.records);
    }
    problem_ = problem;
    seen_ = true;
    emit updated(true, records, problem_);
}

bool SessionLogFollower::ReadAppended(qint64 size) {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || file.read(header_.size()) != header_)
        return false;
    // The last record read must still be where it was: otherwise this is a new log.
    const qint64 from = lastStart_ >= 0 ? lastStart_ : recordsEnd_;
    if (!file.seek(from))
        return false;
    const QByteArray tail = file.read(size - from);
    if (!tail.startsWith(lastRecord_))
        return false;
    SessionLogRead read = SessionLogReader::ParseFrom(
        header_, QByteArrayView(tail).sliced(lastRecord_.size()), recordsEnd_);
    if (read.headerEnd != header_.size())
        return false;
    const QString problem = read.Problem(from + tail.size());
    if (!read.records.isEmpty()) {
        lastStart_ = read.records.last().offset;
        lastRecord_ = tail.mid(lastStart_ - from, read.recordsEnd - lastStart_);
        recordsEnd_ = read.recordsEnd;
    }
    if (!read.records.isEmpty() || problem != problem_) {
        problem_ = problem;
        emit updated(false, read.records, problem_);
    }
    return true;
}

} // namespace sv
