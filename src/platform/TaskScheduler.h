#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lk {

// A failing scheduler call; the text is shown to the operator.
class SchedulerError : public std::runtime_error {
public:
    explicit SchedulerError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// When a job runs: every day, on chosen week days, or once.
struct ScheduleTrigger {
    enum class Kind { Daily, Weekly, Once };
    Kind kind = Kind::Daily;
    QTime at = QTime(3, 0);
    int weekDays = 0; // bit 0 Monday ... bit 6 Sunday (Weekly)
    QDate date;       // Once

    // The schedule as the job list shows it, e.g. "每天 3:00", "每周 一、三 22:30".
    QString Text() const;
    // The first run strictly after `after`; invalid when there is none.
    QDateTime NextAfter(const QDateTime& after) const;
    bool operator==(const ScheduleTrigger&) const = default;
};

// One job of the operating system's scheduler.
struct ScheduledJob {
    QString name; // full name, e.g. "岚镜在线升级.update.nids.corvane"
    QString program;
    QString parameters; // blank-separated words, no shell syntax
    QString workingDirectory;
    QString account; // empty: the account the scheduler runs jobs under
    QString comment;
    QList<ScheduleTrigger> triggers;
    QDateTime lastRun; // invalid: never ran

    QDateTime NextRun(const QDateTime& now = QDateTime::currentDateTime()) const;
};

// The scheduler's store of named jobs. Every failing call throws SchedulerError.
class TaskSchedulerBackend {
public:
    virtual ~TaskSchedulerBackend() = default;
    virtual QStringList JobNames() = 0;
    virtual std::optional<ScheduledJob> Load(const QString& name) = 0;
    virtual void Save(const ScheduledJob& job) = 0;
    virtual void Remove(const QString& name) = 0;
    // Starts the job now, detached.
    virtual void Run(const QString& name) = 0;
    virtual void Terminate(const QString& name) = 0;
};

// Jobs kept in memory (tests, and machines without a scheduler).
class InMemoryScheduler : public TaskSchedulerBackend {
public:
    QStringList JobNames() override;
    std::optional<ScheduledJob> Load(const QString& name) override;
    void Save(const ScheduledJob& job) override;
    void Remove(const QString& name) override;
    void Run(const QString& name) override;
    void Terminate(const QString& name) override;
    QStringList runs; // names of the jobs Run() was asked for

private:
    QList<ScheduledJob> jobs_;
};

// Jobs in the user's crontab, one tagged line per trigger, plus a job file per job in
// `jobFolder` that keeps what cron cannot (comment, working directory, the triggers as set).
// A run touches the job's stamp file, which gives the last run time.
class CrontabScheduler : public TaskSchedulerBackend {
public:
    // `crontab` is the crontab program (its -l and "-" forms are used).
    CrontabScheduler(QString jobFolder, QString crontab = QStringLiteral("crontab"));
    QStringList JobNames() override;
    std::optional<ScheduledJob> Load(const QString& name) override;
    void Save(const ScheduledJob& job) override;
    void Remove(const QString& name) override;
    void Run(const QString& name) override;
    void Terminate(const QString& name) override;

    // The crontab lines of a job (exposed for tests).
    static QStringList CronLines(const ScheduledJob& job, const QString& stampFile);
    static QString Tag(const QString& name);

private:
    void RequireProgram() const;
    QStringList ReadCrontab();
    void WriteCrontab(const QStringList& lines);
    QString JobFile(const QString& name) const;
    QString StampFile(const QString& name) const;

    QString folder_;
    QString crontab_;
};

} // namespace lk
