/*
 * Reads and creates the console's update jobs through a TaskSchedulerBackend, keeping only jobs
 * whose names contain kJobSuffix. Refresh turns each such job into a display row. CreateJob checks
 * the task name, refuses duplicates and saves a job that runs the update tool.
 */
#include "rules/update/UpdateSchedule.h"

#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "public/ConsoleDateTime.h"
#include "rules/update/OnlineUpdate.h"

#include <QRegularExpression>

namespace lk {

namespace {
const QString kDuplicate = QStringLiteral("新建任务名称已经存在");

QString TimeText(const QDateTime& t) {
    return t.isValid() ? FormatConsoleDateTime(t) : QStringLiteral("无");
}
} // namespace

UpdateSchedule::UpdateSchedule(TaskSchedulerBackend& scheduler, QString appPath)
    : scheduler_(scheduler), appPath_(std::move(appPath)) {}

const QList<UpdateSchedule::Row>& UpdateSchedule::Refresh(const QDateTime& now) {
    rows_.clear();
    for (const QString& name : scheduler_.JobNames()) {
        // A substring test, not a test of the name's ending, so the suffix may stand anywhere in
        // the name.
        if (!name.contains(QLatin1String(kJobSuffix)))
            continue;
        const auto job = scheduler_.Load(name);
        // Jobs the backend cannot load are left out rather than shown empty.
        if (!job)
            continue;
        Row row;
        row.jobName = name;
        row.taskName = TaskNameOf(name);
        row.comment = job->comment;
        // One trigger shows its own text; two or more show a fixed summary.
        row.plan = job->triggers.isEmpty()     ? QStringLiteral("没有计划")
                   : job->triggers.size() == 1 ? job->triggers.first().Text()
                                               : QStringLiteral("多项计划次数");
        row.nextRun = TimeText(job->NextRun(now));
        row.lastRun = TimeText(job->lastRun);
        rows_ << row;
    }
    return rows_;
}

QString UpdateSchedule::CheckTaskName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("输入任务名称不能为空");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("输入任务名称过长");
    static const QString kInvalid = QStringLiteral("<>:/\\|\".?*");
    // Characters are tried in the order of kInvalid, so "a.b/c" is reported with '/' even though
    // '.' comes first in the name.
    for (QChar c : kInvalid)
        if (name.contains(c))
            return QStringLiteral("输入任务名称中存在无效字符 [%1]").arg(c);
    return {};
}

std::optional<ScheduledJob> UpdateSchedule::Find(const QString& name) {
    for (const QString& candidate : scheduler_.JobNames())
        if (candidate.compare(name, Qt::CaseInsensitive) == 0 ||
            candidate.compare(name + QStringLiteral(".job"), Qt::CaseInsensitive) == 0)
            return scheduler_.Load(candidate);
    return std::nullopt;
}

ScheduledJob UpdateSchedule::CreateJob(const QString& taskName) {
    const QString problem = CheckTaskName(taskName);
    if (!problem.isEmpty())
        throw SchedulerError(problem);
    ScheduledJob job;
    job.name = taskName + QLatin1String(kJobSuffix);
    // The duplicate test uses the full job name and ignores case, so it also catches a job whose
    // name differs only in case.
    if (Find(job.name))
        throw SchedulerError(kDuplicate);
    job.program = OnlineUpdate::ToolPath(appPath_);
    job.parameters = QString::fromLatin1(kParameters);
    static const QRegularExpression taskNameField(QStringLiteral("\\[TaskName\\]"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // Every "[TaskName]" in the parameters, in any letter case, becomes the task name.
    job.parameters.replace(taskNameField, taskName);
    job.workingDirectory = AppFile(appPath_, InstallPaths::kBin);
    job.account.clear(); // the scheduler's own account
    // The job exists in the scheduler once this returns, so a caller that does not keep it must
    // remove it.
    scheduler_.Save(job);
    return job;
}

} // namespace lk
