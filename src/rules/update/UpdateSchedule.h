#pragma once
#include "platform/TaskScheduler.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace lk {

// The console's one scheduled run of the online update tool, kept in the system's scheduler
// under a name that ends with the job suffix.
class UpdateSchedule {
public:
    static constexpr const char* kJobSuffix = ".update.nids.corvane";
    static constexpr const char* kDefaultTaskName = "岚镜在线升级";
    static constexpr const char* kParameters = "-auto";
    static constexpr int kMaxNameLength = 32;

    struct Row {
        QString jobName;  // full name
        QString taskName; // the name before its first "."
        QString comment;
        QString plan;    // "没有计划", the trigger's text, or "多项计划次数"
        QString nextRun; // date-time text or "无"
        QString lastRun;
    };

    UpdateSchedule(TaskSchedulerBackend& scheduler, QString appPath);

    // Rebuilds the rows from the scheduler: every job whose name contains the suffix.
    const QList<Row>& Refresh(const QDateTime& now = QDateTime::currentDateTime());
    const QList<Row>& Rows() const { return rows_; }
    bool CanAdd() const { return rows_.isEmpty(); }

    // The check of a typed task name: empty when it is acceptable, else the message.
    static QString CheckTaskName(const QString& name);
    // A new job with the console's program, parameters, folder and account, saved. Throws
    // SchedulerError with the check's message, or "新建任务名称已经存在" when the name is taken.
    ScheduledJob CreateJob(const QString& taskName);
    // Finds a job by its name or its name plus ".job", letter case ignored.
    std::optional<ScheduledJob> Find(const QString& name);
    void Save(const ScheduledJob& job) { scheduler_.Save(job); }
    void Remove(const QString& jobName) { scheduler_.Remove(jobName); }

    static QString TaskNameOf(const QString& jobName) {
        return jobName.section(QLatin1Char('.'), 0, 0);
    }

private:
    TaskSchedulerBackend& scheduler_;
    QString appPath_;
    QList<Row> rows_;
};

} // namespace lk
