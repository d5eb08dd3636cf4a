/*
 * Hands system log rows, alerts and start-up reads from any thread to one consumer, all under one
 * mutex. Each push sets `wake` only when it finds the consumer idle. The consumer takes batches
 * and reports them through Written, Rejected or GiveUp, which is when the pending counts fall.
 * Idle clears `awake_` only when all three queues are empty, so the first push after it wakes the
 * consumer. Alerts wait in fixed-size segments whose storage is reused through `spareSegments_`.
 */
#include "logging/LogWriteQueue.h"

namespace lk {

LogWriteQueue::LogWriteQueue(qsizetype sysLogLimit, qsizetype alertLimit)
    : sysLogLimit_(sysLogLimit), alertLimit_(alertLimit) {}

bool LogWriteQueue::PushSysLog(SysLogRecord record, bool& wake) {
    QMutexLocker lock(&mutex_);
    wake = false;
    // Pending includes rows the worker has taken but not yet reported. With a limit of 1000, and
    // 1000 rows held by the worker and none queued, the next push is still dropped.
    if (counts_.sysLogPending >= sysLogLimit_) {
        ++counts_.sysLogDropped;
        return false;
    }
    sysLog_.push_back(std::move(record));
    ++counts_.sysLogPending;
    // Only the push that finds `awake_` false reports wake; later pushes see it already true and
    // leave wake false.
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
    // A segment is started when there is none or the last one is full. A spare one keeps its
    // reserved capacity, so appending into it does not reallocate.
    if (alerts_.empty() || alerts_.back().size() >= kAlertSegment) {
        if (!spareSegments_.empty()) {
            alerts_.push_back(std::move(spareSegments_.back()));
            spareSegments_.pop_back();
        } else {
            alerts_.emplace_back().reserve(kAlertSegment);
        }
    }
    alerts_.back().push_back(std::move(alert));
    ++counts_.alertsPending;
    wake = !std::exchange(awake_, true);
    return true;
}

void LogWriteQueue::PushRead(StartupRead read, bool& wake) {
    QMutexLocker lock(&mutex_);
    reads_.push_back(std::move(read));
    // Reads have no limit and are not counted, so this push always queues.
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
    // The producers wait for the lock only as long as moving a few segments takes; the alerts
    // are moved out of them after the lock is let go.
    std::vector<AlertSegment> taken;
    {
        QMutexLocker lock(&mutex_);
        qsizetype count = 0;
        // Segments move whole while they fit, and the last one taken may be split. Example: with
        // max 300 and two full segments of 256, the first moves whole (count 256) and room is 44.
        // The second then gives up its first 44 alerts and keeps 212.
        while (!alerts_.empty() && count < max) {
            AlertSegment& front = alerts_.front();
            const qsizetype room = max - count;
            if (qsizetype(front.size()) <= room) {
                count += qsizetype(front.size());
                taken.push_back(std::move(front));
                alerts_.pop_front();
            } else {
                AlertSegment part(std::make_move_iterator(front.begin()),
                                  std::make_move_iterator(front.begin() + room));
                front.erase(front.begin(), front.begin() + room);
                taken.push_back(std::move(part));
                count = max;
            }
        }
    }
    qsizetype count = 0;
    for (const AlertSegment& segment : taken)
        count += qsizetype(segment.size());
    out.reserve(out.size() + size_t(count));
    for (AlertSegment& segment : taken) {
        for (ArchivedAlert& a : segment)
            out.push_back(std::move(a));
        segment.clear();
    }
    // The lock is taken again only to keep emptied segments that still have full capacity, up to
    // kSpareSegments. Split parts were built at the size of `room`, so when that is under
    // kAlertSegment they fall away.
    QMutexLocker lock(&mutex_);
    for (AlertSegment& segment : taken)
        if (segment.capacity() >= kAlertSegment && spareSegments_.size() < kSpareSegments)
            spareSegments_.push_back(std::move(segment));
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
    // Held rows are no longer in the queues, so the caller's counts are added to what is still
    // queued.
    qint64 lost = qint64(sysLog_.size()) + sysLogHeld + alertsHeld;
    for (const AlertSegment& segment : alerts_)
        lost += qint64(segment.size());
    sysLog_.clear();
    alerts_.clear();
    // Pending is set to zero outright, not reduced by the counts passed in.
    counts_.sysLogPending = 0;
    counts_.alertsPending = 0;
    counts_.lost += lost;
    return lost;
}

bool LogWriteQueue::Idle() {
    QMutexLocker lock(&mutex_);
    if (!sysLog_.empty() || !alerts_.empty() || !reads_.empty())
        return false;
    // Cleared under the same lock as the emptiness check. A push racing with this call is either
    // seen by the check, or it sees `awake_` false and reports wake.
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
