/*
 * Tests the scheduled-update dialog over an in-memory scheduler, UpdateSchedule's name checks and
 * lookups, and reading the rule library's version and date from the system template. The dialog
 * receives hooks in place of its name prompt and job pages. The fixture therefore decides the
 * entered name, the triggers the pages set, and whether the pages are confirmed. A scripted
 * message box answers the delete confirmations. Each test then reads back the scheduler's jobs and
 * the dialog's list rows.
 */
#include "rules/update/OnlineUpdate.h"
#include "rules/update/RuleLibraryInfoDialog.h"
#include "rules/update/ScheduledUpdateDialog.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;

namespace {

// Registered at static initialisation, so the environment is set up before any dialog in these
// tests is built.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// Only the time is set. A job with one such trigger is listed as a daily time, so Daily(3) appears
// as "3:00".
ScheduleTrigger Daily(int hour) {
    ScheduleTrigger t;
    t.at = QTime(hour, 0);
    return t;
}

class ScheduleDialogTest : public ::testing::Test {
protected:
    // askName records every proposed name and returns nextName; an empty nextName acts as
    // cancelling the prompt. editJob counts its calls, replaces the job's triggers with
    // pageTriggers and returns confirmPages. The job's program and working directory are derived
    // from "/opt/ids".
    std::unique_ptr<ScheduledUpdateDialog> Open() {
        ScheduledUpdateDialog::Hooks hooks;
        hooks.askName = [this](QWidget*, const QString& proposed) -> std::optional<QString> {
            proposedNames << proposed;
            if (!nextName)
                return std::nullopt;
            return *nextName;
        };
        hooks.editJob = [this](QWidget*, ScheduledJob& job) {
            ++pagesShown;
            job.triggers = pageTriggers;
            return confirmPages;
        };
        return std::make_unique<ScheduledUpdateDialog>(scheduler, "/opt/ids", hooks);
    }
    // Per these tests, Add is enabled only while the scheduler holds no job of the console.
    bool AddEnabled(ScheduledUpdateDialog& d) const { return d.Action("actTaskAdd")->isEnabled(); }

    InMemoryScheduler scheduler;
    test::ScopedScriptedBox box;
    QStringList proposedNames;
    // Matches the name the dialog proposes, so accepting it keeps the default.
    std::optional<QString> nextName = QStringLiteral("岚镜在线升级");
    QList<ScheduleTrigger> pageTriggers = {Daily(3)};
    bool confirmPages = true;
    int pagesShown = 0;
};

} // namespace

// The job is stored under the entered name plus a fixed suffix, runs bin/rulepull -auto, and takes
// the page's triggers. Once the job exists, Add is disabled.
TEST_F(ScheduleDialogTest, AddingMakesTheOneJobAndDeletingEnablesAddAgain) {
    auto dialog = Open();
    EXPECT_TRUE(AddEnabled(*dialog));
    dialog->AddTask();
    EXPECT_EQ(proposedNames, QStringList{"岚镜在线升级"});
    const auto job = scheduler.Load("岚镜在线升级.update.nids.corvane");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->program, "/opt/ids/bin/rulepull");
    EXPECT_EQ(job->parameters, "-auto");
    EXPECT_EQ(job->workingDirectory, "/opt/ids/bin");
    EXPECT_TRUE(job->account.isEmpty());
    EXPECT_EQ(job->triggers, pageTriggers);
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->List()->topLevelItem(0)->text(0), "岚镜在线升级");
    EXPECT_EQ(dialog->List()->topLevelItem(0)->text(2), "每天 3:00");
    EXPECT_EQ(dialog->List()->topLevelItem(0)->text(4), "无");
    EXPECT_FALSE(AddEnabled(*dialog));

    // The row is selected first, so the delete acts on that job.
    dialog->List()->setCurrentItem(dialog->List()->topLevelItem(0));
    box->QueueAnswer(MessageBox::Answer::No);
    dialog->DeleteTask();
    // The first confirmation was answered No, so the job remains. The second prompt is Seen()[1],
    // and it names the full stored name, suffix included.
    EXPECT_EQ(scheduler.JobNames().size(), 1);
    dialog->DeleteTask(); // the scripted box answers yes
    EXPECT_TRUE(scheduler.JobNames().isEmpty());
    ASSERT_GE(box->Seen().size(), 2u);
    EXPECT_EQ(box->Seen()[1].caption, "删除确认");
    EXPECT_EQ(box->Seen()[1].text, "您确认要删除 [岚镜在线升级.update.nids.corvane] 任务吗?");
    EXPECT_TRUE(AddEnabled(*dialog));
}

// With the pages cancelled no job is saved. With the name cancelled, pagesShown stays at 1: the
// name is asked first, and cancelling it skips the pages.
TEST_F(ScheduleDialogTest, CancellingThePagesOrTheNameLeavesNoJob) {
    auto dialog = Open();
    confirmPages = false;
    dialog->AddTask();
    EXPECT_EQ(pagesShown, 1);
    EXPECT_TRUE(scheduler.JobNames().isEmpty());
    nextName.reset();
    dialog->AddTask();
    EXPECT_EQ(pagesShown, 1);
    EXPECT_TRUE(scheduler.JobNames().isEmpty());
}

// Of the three saved jobs, only the two with the suffix are listed, shown without it. No trigger
// gives the no-plan text; two triggers give the multiple-plans text. Column 3 of the second row is
// only checked to differ from the empty marker.
TEST_F(ScheduleDialogTest, ListShowsOnlyTheConsolesJobsWithTheirPlans) {
    ScheduledJob a;
    a.name = "夜间.update.nids.corvane";
    ScheduledJob b = a;
    b.name = "两次.update.nids.corvane";
    b.triggers = {Daily(1), Daily(2)};
    ScheduledJob other = a;
    other.name = "backup.daily";
    for (const auto& j : {a, b, other})
        scheduler.Save(j);
    auto dialog = Open();
    QStringList rows;
    for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i)
        rows << dialog->List()->topLevelItem(i)->text(0) + "|" +
                    dialog->List()->topLevelItem(i)->text(2) + "|" +
                    dialog->List()->topLevelItem(i)->text(3);
    EXPECT_EQ(rows, (QStringList{"夜间|没有计划|无",
                                 "两次|多项计划次数|" + dialog->List()->topLevelItem(1)->text(3)}));
    EXPECT_NE(dialog->List()->topLevelItem(1)->text(3), "无");
    EXPECT_FALSE(AddEnabled(*dialog));
}

// An empty result means the name is accepted; 32 characters pass and 33 fail. Where a name holds
// several special characters, the message names only one, and the cases fix which one.
TEST(UpdateSchedule, TaskNameChecks) {
    struct Case {
        QString name;
        const char* message;
    };
    const Case cases[] = {
        {"", "输入任务名称不能为空"},
        {QString(33, 'a'), "输入任务名称过长"},
        {QString(32, 'a'), ""},
        {"a?b<c", "输入任务名称中存在无效字符 [<]"},
        {"x.y", "输入任务名称中存在无效字符 [.]"},
        {"a*b|c", "输入任务名称中存在无效字符 [|]"},
        {"x\"y\\z", "输入任务名称中存在无效字符 [\\]"},
        {"岚镜在线升级", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateSchedule::CheckTaskName(c.name), QString::fromUtf8(c.message))
            << c.name.toStdString();
}

// Names are compared without regard to case. Find also matches a stored name that carries ".job",
// again ignoring case, but a shortened name does not match.
TEST(UpdateSchedule, DuplicateNamesAreRefusedWhateverTheirCase) {
    InMemoryScheduler scheduler;
    UpdateSchedule schedule(scheduler, "/opt/ids");
    schedule.CreateJob("Night");
    try {
        schedule.CreateJob("night");
        FAIL() << "a second job of the same name";
    } catch (const SchedulerError& e) {
        EXPECT_EQ(e.Text(), "新建任务名称已经存在");
    }
    EXPECT_EQ(scheduler.JobNames().size(), 1);
    // A scheduler that keeps jobs as files may report the name with ".job".
    ScheduledJob stored;
    stored.name = "Day.update.nids.corvane.job";
    scheduler.Save(stored);
    EXPECT_TRUE(schedule.Find("DAY.update.nids.corvane").has_value());
    EXPECT_FALSE(schedule.Find("DAY.update").has_value());
}

// The template is written as UTF-16LE with a byte-order mark. Each call to write replaces the
// whole file.
TEST(OnlineUpdate, LibraryInfoComesFromTheSystemTemplateHeader) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("template");
    const auto write = [&](const QString& body) {
        QFile f(dir.filePath("template/default.template"));
        f.open(QIODevice::WriteOnly);
        f.write(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                    .encode("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n" + body +
                            "</root>"));
    };
    // Before any template exists, there is no info and the info dialog is not shown.
    EXPECT_FALSE(OnlineUpdate::ReadLibraryInfo(dir.path()).has_value());
    EXPECT_FALSE(ShowRuleLibraryInfo(nullptr, dir.path()));

    write(QString("<rulever value=\"%1\" />\r\n<lastupdate value=\"2026-11-20 9:30:00\" />\r\n")
              .arg(QString(40, 'v')));
    auto info = OnlineUpdate::ReadLibraryInfo(dir.path());
    ASSERT_TRUE(info);
    // 40 characters are written but only 31 are kept.
    EXPECT_EQ(info->rulever, QString(31, 'v'));
    EXPECT_EQ(info->lastupdate, "2026-11-20 9:30:00");
    RuleLibraryInfoDialog dialog(info->rulever, info->lastupdate);
    EXPECT_EQ(dialog.windowTitle(), "信息");
    EXPECT_EQ(dialog.Version(), QString(31, 'v'));

    QString filler;
    for (int i = 0; i < 100; ++i)
        filler += QString("<rule id=\"%1\" msg=\"m\" />\r\n").arg(10000 + i);
    // The header tags now follow 100 rule lines. The read still succeeds but leaves both fields
    // empty, so only the start of the file is searched.
    write(filler + "<rulever value=\"9\" />\r\n");
    info = OnlineUpdate::ReadLibraryInfo(dir.path());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->rulever.isEmpty());
    EXPECT_TRUE(info->lastupdate.isEmpty());
}
