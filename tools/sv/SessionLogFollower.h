#pragma once
#include "sv/SessionLogReader.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace sv {

// Keeps up with the session log while the console appends to it. The first read and any
// change that is not a plain append (the log cleared, repaired or replaced) read the whole
// file; an append reads only what came after the last whole record.
class SessionLogFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;

    explicit SessionLogFollower(QString path, QObject* parent = nullptr);

    const QString& Path() const { return path_; }
    // Reads now; `following` keeps reading on changes (a file watch, and a poll for the
    // changes a watch misses).
    void Refresh();
    void SetFollowing(bool on);
    bool Following() const;

signals:
    // `reset`: the records replace everything shown; else they follow the ones shown.
    // `problem`: what could not be read, empty when everything was.
    void updated(bool reset, const QList<sv::SessionRecord>& records, const QString& problem);

private:
    void ReadAll();
    bool ReadAppended(qint64 size);
    void Forget();

    QString path_;
    QFileSystemWatcher* watcher_;
    QTimer* poll_;
    bool seen_ = false; // a read has been reported
    qint64 size_ = -1;
    QDateTime modified_;
    QByteArray header_;     // the file up to the end of the root's start tag
    qint64 lastStart_ = -1; // the last whole record (-1: none yet)
    QByteArray lastRecord_;
    qint64 recordsEnd_ = -1;
    QString problem_;
};

} // namespace sv
