/*
 * Tests how schedule triggers work out their next run and their display text, and the
 * crontab-backed scheduler. The crontab scheduler is run against a fake crontab script whose table
 * is a plain file that the tests read directly. Further tests check that a generated cron command
 * runs the program with its words intact, and that the in-memory scheduler keeps jobs by name.
 * Each CrontabScheduler is built from a jobs directory and the path of the crontab program it
 * runs.
 */
#include "platform/TaskScheduler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lk;

namespace {
using Kind = ScheduleTrigger::Kind;
// Every expected next run below is counted from this fixed moment, so the cases do not depend on
// the clock.
const QDateTime kWednesdayNoon(QDate(2026, 12, 9), QTime(12, 0)); // a Wednesday

// weekDays is a bit mask; by the expectations below, bit 0 is Monday and bit 6 is Sunday, so 0x41
// reads "一、日" and 0x04 reads "三".
ScheduleTrigger Trigger(Kind kind, QTime at, int weekDays = 0, QDate date = {}) {
    ScheduleTrigger t;
    t.kind = kind;
    t.at = at;
    t.weekDays = weekDays;
    t.date = date;
    return t;
}

// A crontab program that keeps its table in a file beside itself.
QString FakeCrontab(const QTemporaryDir& dir) {
    // Run with "-l", the script prints the table file next to itself, or fails with "no crontab"
    // if there is none; run any other way, it replaces the table with its standard input. The
    // owner execute bit lets the scheduler run it directly.
    const QString path = dir.filePath("crontab");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nt=\"$(dirname \"$0\")/table\"\n"
            "if [ \"$1\" = \"-l\" ]; then [ -f \"$t\" ] || { echo 'no crontab' >&2; exit 1; }; "
            "cat \"$t\"; else cat > \"$t\"; fi\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Empty lines are skipped, so a trailing newline in the table is not counted as a line.
QStringList Table(const QTemporaryDir& dir) {
    QFile f(dir.filePath("table"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(ScheduleTrigger, NextRunAndText) {
    struct Case {
        ScheduleTrigger trigger;
        QDateTime next;
        const char* text;
    };
    // Traced from Wednesday 12:00: daily 13:30 is later the same day; daily 12:00 equals the
    // start, so the next day is expected (strictly after). Mask 0x41 gives Sunday the 13th before
    // Monday the 14th. Wednesday 12:00 goes a full week ahead. An empty mask and a past Once date
    // give an invalid QDateTime. Hours and days are not zero-padded.
    const Case cases[] = {
        {Trigger(Kind::Daily, QTime(13, 30)), QDateTime(QDate(2026, 12, 9), QTime(13, 30)),
         "每天 13:30"},
        {Trigger(Kind::Daily, QTime(12, 0)), QDateTime(QDate(2026, 12, 10), QTime(12, 0)),
         "每天 12:00"},
        {Trigger(Kind::Weekly, QTime(3, 0), 0x41), QDateTime(QDate(2026, 12, 13), QTime(3, 0)),
         "每周 一、日 3:00"},
        {Trigger(Kind::Weekly, QTime(12, 0), 0x04), QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
         "每周 三 12:00"},
        {Trigger(Kind::Weekly, QTime(12, 0), 0), QDateTime(), "每周  12:00"},
        {Trigger(Kind::Once, QTime(8, 5), 0, QDate(2026, 12, 20)),
         QDateTime(QDate(2026, 12, 20), QTime(8, 5)), "一次 2026-12-20 8:05"},
        {Trigger(Kind::Once, QTime(8, 5), 0, QDate(2026, 12, 1)), QDateTime(),
         "一次 2026-12-1 8:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.trigger.NextAfter(kWednesdayNoon), c.next) << c.text;
        EXPECT_EQ(c.trigger.Text(), QString::fromUtf8(c.text));
    }
    ScheduledJob job;
    // The triggers are deliberately out of order.
    job.triggers = {cases[1].trigger, cases[0].trigger, cases[6].trigger};
    // NextRun takes the earliest next run over all triggers: today 13:30 beats tomorrow 12:00, and
    // the past Once trigger adds nothing.
    EXPECT_EQ(job.NextRun(kWednesdayNoon), cases[0].next);
}

// Each trigger of a job becomes one cron line that ends in the job's tag, with the minute before
// the hour (03:15 becomes "15 3"). The mask 0x41 becomes "1,0". Untagged lines already in the
// table stay first and in order, so 2 foreign lines + 2 + 1 job lines give 5.
TEST(CrontabScheduler, JobsLiveInTaggedLinesAndJobFiles) {
    QTemporaryDir dir;
    const QString crontab = FakeCrontab(dir);
    {
        QFile table(dir.filePath("table"));
        table.open(QIODevice::WriteOnly);
        table.write("MAILTO=ops\n0 1 * * * /usr/bin/backup\n");
    }
    CrontabScheduler scheduler(dir.filePath("jobs"), crontab);
    ScheduledJob job;
    job.name = "岚镜在线升级.update.nids.corvane";
    // The space, the single quote and the percent sign test the quoting of the written command.
    job.program = dir.filePath("bin dir/rule'pull");
    job.parameters = "-auto 50%";
    job.workingDirectory = dir.filePath("bin dir");
    job.comment = "nightly";
    job.triggers = {Trigger(Kind::Daily, QTime(3, 15)), Trigger(Kind::Weekly, QTime(22, 0), 0x41)};
    scheduler.Save(job);
    ScheduledJob other = job;
    other.name = "其它.update.nids.corvane";
    other.triggers = {Trigger(Kind::Daily, QTime(4, 0))};
    scheduler.Save(other);

    QStringList lines = Table(dir);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "MAILTO=ops");
    EXPECT_EQ(lines[1], "0 1 * * * /usr/bin/backup");
    EXPECT_TRUE(lines[2].startsWith("15 3 * * * cd ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("0 22 * * 1,0 cd ")) << lines[3].toStdString();
    EXPECT_TRUE(lines[2].endsWith(CrontabScheduler::Tag(job.name)));

    auto names = scheduler.JobNames();
    // The order of JobNames is not relied on, so the list is sorted before comparing.
    names.sort();
    EXPECT_EQ(names, (QStringList{other.name, job.name}));
    // Load gives back fields that a cron line does not show, such as comment and parameters.
    // lastRun stays invalid because the job has never run.
    const auto loaded = scheduler.Load(job.name);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->program, job.program);
    EXPECT_EQ(loaded->parameters, job.parameters);
    EXPECT_EQ(loaded->comment, "nightly");
    EXPECT_EQ(loaded->triggers, job.triggers);
    EXPECT_FALSE(loaded->lastRun.isValid());

    // Saving again replaces the job's lines; removing takes only its own.
    job.triggers = {Trigger(Kind::Daily, QTime(5, 0))};
    scheduler.Save(job);
    // The job's two lines become one: 2 foreign + 1 + 1 = 4. Removing the other job leaves the 2
    // foreign lines and the new 5:00 line.
    EXPECT_EQ(Table(dir).size(), 4);
    scheduler.Remove(other.name);
    lines = Table(dir);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("0 5 * * * cd "));
    EXPECT_FALSE(scheduler.Load(other.name).has_value());
}

// When the crontab program cannot be started, SchedulerError names cron rather than the raw execvp
// failure. No job is listed afterwards, so no job file is left behind.
TEST(CrontabScheduler, AMissingSchedulerProgramIsNamedInWordsAndNothingIsWritten) {
    QTemporaryDir dir;
    CrontabScheduler scheduler(dir.filePath("jobs"), dir.filePath("no-such-crontab"));
    ScheduledJob job;
    job.name = "岚镜在线升级.update.nids.corvane";
    job.triggers = {Trigger(Kind::Daily, QTime(3, 15))};
    try {
        scheduler.Save(job);
        FAIL() << "saved without a scheduler";
    } catch (const SchedulerError& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains("cron")) << e.what();
        EXPECT_FALSE(text.contains("execvp")) << e.what();
    }
    EXPECT_TRUE(scheduler.JobNames().isEmpty());
}

// The stub program writes each argument it gets, in brackets, to "args" in its working directory.
// The parameters hold shell syntax that must reach it as literal words, split only at blanks.
TEST(CrontabScheduler, CommandLineRunsTheProgramWithItsWordsIntact) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("bin dir");
    const QString program = dir.filePath("bin dir/rule'pull");
    {
        QFile p(program);
        p.open(QIODevice::WriteOnly);
        p.write("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(pwd)/args\"\n");
        p.close();
        p.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ScheduledJob job;
    job.name = "x.update.nids.corvane";
    job.program = program;
    job.parameters = "-auto 50% $(touch pwned) ;rm";
    job.workingDirectory = dir.filePath("bin dir");
    job.triggers = {Trigger(Kind::Daily, QTime(1, 2))};
    const QString stamp = dir.filePath("ran");
    // The stamp path given to CronLines must exist after the command runs.
    const QString line = CrontabScheduler::CronLines(job, stamp).first();
    // What cron hands to the shell: the command without the five time fields, '\%' as '%'.
    QString command = line.section(' ', 5);
    command.replace("\\%", "%");
    ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", command}), 0);
    QFile args(dir.filePath("bin dir/args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "[-auto]\n[50%]\n[$(touch]\n[pwned)]\n[;rm]\n");
    EXPECT_TRUE(QFile::exists(stamp));
    // A "pwned" file in the working directory would mean the $(...) had been run by the shell.
    EXPECT_FALSE(QFile::exists(dir.filePath("bin dir/pwned")));
}

// Saving a job under an existing name replaces it, and Run stamps lastRun. Running an unknown name
// throws SchedulerError.
TEST(InMemoryScheduler, KeepsJobsByName) {
    InMemoryScheduler s;
    ScheduledJob job;
    job.name = "a.update.nids.corvane";
    s.Save(job);
    job.comment = "changed";
    s.Save(job);
    EXPECT_EQ(s.JobNames(), QStringList{job.name});
    EXPECT_EQ(s.Load(job.name)->comment, "changed");
    s.Run(job.name);
    EXPECT_TRUE(s.Load(job.name)->lastRun.isValid());
    EXPECT_THROW(s.Run("missing"), SchedulerError);
    s.Remove(job.name);
    EXPECT_TRUE(s.JobNames().isEmpty());
}
