/*
 * Describes when jobs run and stores them in two backends. ScheduleTrigger turns a time, a
 * week-day mask or a date into display text and a next run time, and ScheduledJob takes the
 * earliest of its triggers. InMemoryScheduler keeps jobs in a list. CrontabScheduler keeps each
 * job as a JSON file named by the hex of its name. It writes one tagged crontab line per trigger,
 * which touches a stamp file before running the program, and it reads the stamp's modification
 * time back as the last run. Saving writes the job file first, then replaces the job's tagged
 * lines by reading, filtering and rewriting the whole crontab.
 */
#include "platform/TaskScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace lk {

namespace {

// Index 0 is Monday, matching bit 0 of ScheduleTrigger::weekDays.
const char* const kWeekDayNames[] = {"一", "二", "三", "四", "五", "六", "日"};
constexpr const char* kTagPrefix = "# larkspur-job:";

// Hours have no leading zero and minutes always have two digits, e.g. 3:05 or 22:30.
QString ClockText(const QTime& t) {
    return t.toString(QStringLiteral("H:mm"));
}

// One word for /bin/sh inside a crontab line: single-quoted, and cron's '%' escaped.
QString ShellWord(const QString& word) {
    // Inside single quotes a quote is written as '\'' (close, escaped quote, reopen), and cron
    // turns an unescaped % into a newline; e.g. it's 50% becomes 'it'\''s 50\%'.
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Splits on single blanks and drops empty pieces; quotes are not understood, so no word can
// contain a blank.
QStringList Words(const QString& parameters) {
    return parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QJsonObject ToJson(const ScheduleTrigger& t) {
    QJsonObject o;
    o["kind"] = int(t.kind);
    o["at"] = t.at.toString(Qt::ISODate);
    o["weekDays"] = t.weekDays;
    o["date"] = t.date.toString(Qt::ISODate);
    return o;
}

ScheduleTrigger TriggerFromJson(const QJsonObject& o) {
    ScheduleTrigger t;
    // An out-of-range kind from a damaged file is clamped into Daily..Once, and weekDays is masked
    // to the seven day bits.
    t.kind = ScheduleTrigger::Kind(std::clamp(o["kind"].toInt(), 0, 2));
    t.at = QTime::fromString(o["at"].toString(), Qt::ISODate);
    t.weekDays = o["weekDays"].toInt() & 0x7F;
    t.date = QDate::fromString(o["date"].toString(), Qt::ISODate);
    return t;
}

} // namespace

QString ScheduleTrigger::Text() const {
    switch (kind) {
    case Kind::Daily:
        return QStringLiteral("每天 ") + ClockText(at);
    case Kind::Weekly: {
        QStringList days;
        // Days are listed from Monday on, whatever order they were chosen in.
        for (int i = 0; i < 7; ++i)
            if (weekDays & (1 << i))
                days << QString::fromUtf8(kWeekDayNames[i]);
        return QStringLiteral("每周 ") + days.join(QStringLiteral("、")) + QLatin1Char(' ') +
               ClockText(at);
    }
    case Kind::Once:
        // Month and day are not zero-padded here.
        return QStringLiteral("一次 %1-%2-%3 ").arg(date.year()).arg(date.month()).arg(date.day()) +
               ClockText(at);
    }
    return {};
}

QDateTime ScheduleTrigger::NextAfter(const QDateTime& after) const {
    // A trigger without a valid time has no next run.
    if (!at.isValid())
        return {};
    switch (kind) {
    case Kind::Daily: {
        // Today at `at` if that is still ahead, otherwise tomorrow; e.g. after 10:00 with at =
        // 03:00 gives tomorrow at 03:00.
        QDateTime next(after.date(), at);
        return next > after ? next : QDateTime(after.date().addDays(1), at);
    }
    case Kind::Weekly:
        // Days 0 through 7 are checked, so when today is the only chosen day and its time has
        // passed, the same day next week is found; weekDays 0 gives no run.
        for (int d = 0; d <= 7; ++d) {
            const QDate day = after.date().addDays(d);
            const QDateTime candidate(day, at);
            // dayOfWeek is 1 for Monday through 7 for Sunday, so subtracting 1 gives the bit
            // index.
            if ((weekDays & (1 << (day.dayOfWeek() - 1))) && candidate > after)
                return candidate;
        }
        return {};
    case Kind::Once: {
        const QDateTime when(date, at);
        // The run must be strictly later than `after`, so a once-trigger exactly at `after` has no
        // next run.
        return date.isValid() && when > after ? when : QDateTime();
    }
    }
    return {};
}

// Takes the earliest next run over all triggers; the result is invalid when no trigger has one,
// e.g. for a job with no triggers.
QDateTime ScheduledJob::NextRun(const QDateTime& now) const {
    QDateTime best;
    for (const auto& t : triggers) {
        const QDateTime next = t.NextAfter(now);
        if (next.isValid() && (!best.isValid() || next < best))
            best = next;
    }
    return best;
}

// ---- in memory

QStringList InMemoryScheduler::JobNames() {
    QStringList names;
    for (const auto& j : jobs_)
        names << j.name;
    return names;
}

std::optional<ScheduledJob> InMemoryScheduler::Load(const QString& name) {
    for (const auto& j : jobs_)
        if (j.name == name)
            return j;
    return std::nullopt;
}

void InMemoryScheduler::Save(const ScheduledJob& job) {
    // A job with an existing name replaces it in place and a new name is appended, so names stay
    // unique.
    for (auto& j : jobs_)
        if (j.name == job.name) {
            j = job;
            return;
        }
    jobs_.append(job);
}

void InMemoryScheduler::Remove(const QString& name) {
    jobs_.removeIf([&](const ScheduledJob& j) { return j.name == name; });
}

// Only records the run and its time; nothing is started.
void InMemoryScheduler::Run(const QString& name) {
    if (!Load(name))
        throw SchedulerError(QStringLiteral("任务不存在: ") + name);
    runs << name;
    for (auto& j : jobs_)
        if (j.name == name)
            j.lastRun = QDateTime::currentDateTime();
}

void InMemoryScheduler::Terminate(const QString&) {}

// ---- crontab

CrontabScheduler::CrontabScheduler(QString jobFolder, QString crontab)
    : folder_(std::move(jobFolder)), crontab_(std::move(crontab)) {}

// Lines are found again by ending with this tag, so the tag must stay the last word of each cron
// line.
QString CrontabScheduler::Tag(const QString& name) {
    // Hex keeps any job name out of the crontab's and the file system's syntax.
    return QString::fromLatin1(kTagPrefix) + QString::fromLatin1(name.toUtf8().toHex());
}

// The job file and the stamp file share the hex stem, which JobNames decodes back into the name.
QString CrontabScheduler::JobFile(const QString& name) const {
    return folder_ + QLatin1Char('/') + QString::fromLatin1(name.toUtf8().toHex()) +
           QStringLiteral(".job");
}

QString CrontabScheduler::StampFile(const QString& name) const {
    return folder_ + QLatin1Char('/') + QString::fromLatin1(name.toUtf8().toHex()) +
           QStringLiteral(".ran");
}

QStringList CrontabScheduler::CronLines(const ScheduledJob& job, const QString& stampFile) {
    // cd must succeed before the stamp is touched; the program follows after ';'. All of the job's
    // lines share this command.
    QStringList command = {QStringLiteral("cd"),  ShellWord(job.workingDirectory),
                           QStringLiteral("&&"),  QStringLiteral("touch"),
                           ShellWord(stampFile),  QStringLiteral(";"),
                           ShellWord(job.program)};
    for (const QString& w : Words(job.parameters))
        command << ShellWord(w);
    const QString tail = command.join(QLatin1Char(' ')) + QLatin1Char(' ') + Tag(job.name);
    QStringList lines;
    for (const auto& t : job.triggers) {
        // Cron fields are minute, hour, day of month, month and day of week; e.g. 22:30 gives "30
        // 22 ".
        const QString time = QStringLiteral("%1 %2 ").arg(t.at.minute()).arg(t.at.hour());
        switch (t.kind) {
        case ScheduleTrigger::Kind::Daily:
            lines << time + QStringLiteral("* * * ") + tail;
            break;
        case ScheduleTrigger::Kind::Weekly: {
            QStringList days;
            // E.g. Monday and Wednesday (bits 0 and 2) give "1,3", and Sunday (bit 6) gives 0.
            for (int i = 0; i < 7; ++i)
                if (t.weekDays & (1 << i))
                    days << QString::number((i + 1) % 7); // cron counts from Sunday = 0
            // A weekly trigger with no days gets no line.
            if (!days.isEmpty())
                lines << time + QStringLiteral("* * ") + days.join(QLatin1Char(',')) +
                             QLatin1Char(' ') + tail;
            break;
        }
        case ScheduleTrigger::Kind::Once:
            // Cron has no years: the line is removed again when the job is saved after the date.
            if (t.date.isValid() && t.date >= QDate::currentDate())
                lines << time + QStringLiteral("%1 %2 * ").arg(t.date.day()).arg(t.date.month()) +
                             tail;
            break;
        }
    }
    return lines;
}

// The scheduler program must be there before anything is asked of it: without it the operator
// would only read the system's "No such file or directory".
void CrontabScheduler::RequireProgram() const {
    if (QStandardPaths::findExecutable(crontab_).isEmpty() && !QFileInfo(crontab_).isExecutable())
        throw SchedulerError(QStringLiteral(
            "本机没有安装计划任务程序（cron），无法设置自动升级。请先安装 cron 后再试。"));
}

QStringList CrontabScheduler::ReadCrontab() {
    RequireProgram();
    QProcess p;
    p.start(crontab_, {QStringLiteral("-l")});
    // A crontab program that has not ended within ten seconds counts as a failure.
    if (!p.waitForFinished(10000))
        throw SchedulerError(QStringLiteral("无法读取计划任务: ") + p.errorString());
    // "no crontab for user" ends with an error code and means an empty table.
    if (p.exitCode() != 0)
        return {};
    // Blank lines are dropped; all other lines, including other entries of the table, are kept so
    // that they survive the rewrite.
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CrontabScheduler::WriteCrontab(const QStringList& lines) {
    RequireProgram();
    QProcess p;
    // With "-" the crontab program reads the new table from standard input and replaces the whole
    // table.
    p.start(crontab_, {QStringLiteral("-")});
    if (!p.waitForStarted(10000))
        throw SchedulerError(QStringLiteral("无法写入计划任务: ") + p.errorString());
    // The trailing newline ends the last line, which cron expects.
    p.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        throw SchedulerError(QStringLiteral("无法写入计划任务: ") +
                             QString::fromUtf8(p.readAllStandardError()).trimmed());
}

QStringList CrontabScheduler::JobNames() {
    QStringList names;
    const QDir dir(folder_);
    for (const QString& file : dir.entryList({QStringLiteral("*.job")}, QDir::Files)) {
        // completeBaseName strips ".job" and the hex stem is decoded back into the name; a stem
        // that decodes to nothing is skipped.
        const QByteArray hex = QFileInfo(file).completeBaseName().toLatin1();
        const QString name = QString::fromUtf8(QByteArray::fromHex(hex));
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

std::optional<ScheduledJob> CrontabScheduler::Load(const QString& name) {
    QFile f(JobFile(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 1 MiB is read. Unparsable JSON gives an empty object, so the job loads with empty
    // fields and no triggers.
    const QJsonObject o = QJsonDocument::fromJson(f.read(1 << 20)).object();
    ScheduledJob job;
    job.name = name;
    job.program = o["program"].toString();
    job.parameters = o["parameters"].toString();
    job.workingDirectory = o["workingDirectory"].toString();
    job.account = o["account"].toString();
    job.comment = o["comment"].toString();
    for (const auto& t : o["triggers"].toArray())
        job.triggers << TriggerFromJson(t.toObject());
    // The stamp is touched by the cron line and by Run, so its modification time is the last run.
    const QFileInfo stamp(StampFile(name));
    if (stamp.exists())
        job.lastRun = stamp.lastModified();
    return job;
}

void CrontabScheduler::Save(const ScheduledJob& job) {
    // Checked first, so no job file is written on a machine without cron.
    RequireProgram();
    if (!QDir().mkpath(folder_))
        throw SchedulerError(QStringLiteral("无法创建任务目录: ") + folder_);
    QJsonObject o;
    o["program"] = job.program;
    o["parameters"] = job.parameters;
    o["workingDirectory"] = job.workingDirectory;
    o["account"] = job.account;
    o["comment"] = job.comment;
    QJsonArray triggers;
    for (const auto& t : job.triggers)
        triggers.append(ToJson(t));
    o["triggers"] = triggers;
    // QSaveFile writes a temporary file and replaces the job file only on commit, so a failed save
    // leaves the old file whole.
    QSaveFile f(JobFile(job.name));
    if (!f.open(QIODevice::WriteOnly))
        throw SchedulerError(QStringLiteral("无法保存任务: ") + job.name);
    f.write(QJsonDocument(o).toJson());
    if (!f.commit())
        throw SchedulerError(QStringLiteral("无法保存任务: ") + job.name);

    const QString tag = Tag(job.name);
    QStringList lines = ReadCrontab();
    // The job's old lines are found by their tag and replaced, so saving the same job twice leaves
    // a single set of lines.
    lines.removeIf([&](const QString& l) { return l.endsWith(tag); });
    lines << CronLines(job, StampFile(job.name));
    WriteCrontab(lines);
}

void CrontabScheduler::Remove(const QString& name) {
    const QString tag = Tag(name);
    QStringList lines = ReadCrontab();
    lines.removeIf([&](const QString& l) { return l.endsWith(tag); });
    // The crontab is rewritten before the files are removed; if that throws, both files remain.
    WriteCrontab(lines);
    QFile::remove(JobFile(name));
    QFile::remove(StampFile(name));
}

void CrontabScheduler::Run(const QString& name) {
    const auto job = Load(name);
    if (!job)
        throw SchedulerError(QStringLiteral("任务不存在: ") + name);
    // Starts the program directly with its words, not through a shell, in the working directory;
    // the stamp is touched only after a successful start.
    if (!QProcess::startDetached(job->program, Words(job->parameters), job->workingDirectory))
        throw SchedulerError(QStringLiteral("无法启动: ") + job->program);
    QFile stamp(StampFile(name));
    if (stamp.open(QIODevice::WriteOnly))
        stamp.close();
}

void CrontabScheduler::Terminate(const QString&) {
    // A started job is detached from the console; it ends on its own.
}

} // namespace lk
