#include "logging/LogWriteQueue.h"

namespace lk {

LogWriteQueue::LogWriteQueue(qsizetype sysLogLimit, qsizetype alertLimit)
    : sysLogLimit_(sysLogLimit), alertLimit_(alertLimit) {}

bool LogWriteQueue::PushSysLog(SysLogRecord record, bool& wake) {
    QMutexLocker lock(&mutex_);
    wake = false;
    if (counts_.sysLogPending >= sysLogLimit_) {
        ++counts_.sysLogDropped;
        return false;
    }
    sysLog_.push_back(std::move(record));
    ++counts_.sysLogPending;
    wake = !std::exchange(awake_, true);
    return true;
}

bool LogWriteQueue::PushAlert(ArchivedAlert alert, bool& wake) {
    QMutexLocker lock(&mutex_);
    wake = false;
    if (counts_.alertsPending >= alertLimit_) {
        ++counts_.alertsDropped;
        return false;
    }
    alerts_.push_back(std::move(alert));
    ++counts_.alertsPending;
    wake = !std::exchange(awake_, true);
    return true;
}

void LogWriteQueue::PushRead(StartupRead read, bool& wake) {
    QMutexLocker lock(&mutex_);
    reads_.push_back(std::move(read));
    wake = !std::exchange(awake_, true);
}

void LogWriteQueue::TakeSysLog(qsizetype max, QList<SysLogRecord>& out) {
    QMutexLocker lock(&mutex_);
    for (; max > 0 && !sysLog_.empty(); --max) {
        out.append(std::move(sysLog_.front()));
        sysLog_.pop_front();
    }
}

void LogWriteQueue::TakeAlerts(qsizetype max, std::vector<ArchivedAlert>& out) {
    // The producers wait for the lock only as long as a swap or a short move takes: a queue
    // that fits is taken whole and moved out after the lock is let go.
    std::deque<ArchivedAlert> taken;
    {
        QMutexLocker lock(&mutex_);
        if (qsizetype(alerts_.size()) <= max) {
            taken.swap(alerts_);
        } else {
            for (; max > 0; --max) {
                taken.push_back(std::move(alerts_.front()));
                alerts_.pop_front();
            }
        }
    }
    out.reserve(out.size() + taken.size());
    for (ArchivedAlert& a : taken)
        out.push_back(std::move(a));
}

std::vector<StartupRead> LogWriteQueue::TakeReads() {
    QMutexLocker lock(&mutex_);
    return std::exchange(reads_, {});
}

void LogWriteQueue::Written(qsizetype sysLog, qsizetype alerts) {
    QMutexLocker lock(&mutex_);
    counts_.sysLogWritten += sysLog;
    counts_.alertsWritten += alerts;
    counts_.sysLogPending -= sysLog;
    counts_.alertsPending -= alerts;
}

void LogWriteQueue::Rejected(qsizetype sysLog, qsizetype alerts) {
    QMutexLocker lock(&mutex_);
    counts_.rejected += sysLog + alerts;
    counts_.sysLogPending -= sysLog;
    counts_.alertsPending -= alerts;
}

qint64 LogWriteQueue::GiveUp(qsizetype sysLogHeld, qsizetype alertsHeld) {
    QMutexLocker lock(&mutex_);
    const qint64 lost = qint64(sysLog_.size() + alerts_.size()) + sysLogHeld + alertsHeld;
    sysLog_.clear();
    alerts_.clear();
    counts_.sysLogPending = 0;
    counts_.alertsPending = 0;
    counts_.lost += lost;
    return lost;
}

bool LogWriteQueue::Idle() {
    QMutexLocker lock(&mutex_);
    if (!sysLog_.empty() || !alerts_.empty() || !reads_.empty())
        return false;
    awake_ = false;
    return true;
}

void LogWriteQueue::AttemptEnded() {
    QMutexLocker lock(&mutex_);
    ++counts_.attempts;
}

LogWriteQueue::Counts LogWriteQueue::GetCounts() const {
    QMutexLocker lock(&mutex_);
    return counts_;
}

} // namespace lk
