/*
 * Shows the scheduled update jobs that UpdateSchedule finds and lets the operator add, edit and
 * delete them. Each command asks through a hook (the name box or the job editor), changes the
 * schedule, shows any SchedulerError in a message box, and then rebuilds the whole list from the
 * scheduler. The tree therefore holds nothing of its own beyond each row's job name. The toolbar,
 * the context menu and the shortcuts share the same three actions, whose enabled state
 * UpdateActions recomputes after every rebuild and selection change. OK saves the listed jobs
 * again before closing; Exit closes without saving.
 */
#include "rules/update/ScheduledUpdateDialog.h"

#include "platform/MessageBox.h"
#include "rules/update/ScheduleJobDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lk {

namespace {
// Caps both the shown text and the edit's length, so a longer proposed name is cut to its first 20
// characters.
constexpr int kTaskNameBoxLength = 20;
const QString kCaption = QStringLiteral("入侵侦测系统");

QAction* MakeAction(QWidget* owner, const char* name, const QString& caption,
                    const QKeySequence& key) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    // The action is owned by and added to the frame, so Action can find it by object name and its
    // shortcut works within the dialog's window.
    a->setProperty("category", QStringLiteral("Task"));
    owner->addAction(a);
    return a;
}
} // namespace

std::optional<QString> AskTaskName(QWidget* parent, const QString& proposed) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("jobNameQuery"));
    box.setWindowTitle(QStringLiteral("新建任务"));
    auto* edit = new QLineEdit(proposed.left(kTaskNameBoxLength), &box);
    edit->setObjectName(QStringLiteral("edtName"));
    edit->setMaxLength(kTaskNameBoxLength);
    // The operator can only accept the proposed name or give up, and giving up returns nothing.
    edit->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("放弃"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("任务名称: "), &box));
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

ScheduledUpdateDialog::ScheduledUpdateDialog(TaskSchedulerBackend& scheduler,
                                             const QString& appPath, Hooks hooks, QWidget* parent)
    : QDialog(parent), schedule_(scheduler, appPath), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("ScheduledUpdateDialog"));
    setWindowTitle(QStringLiteral("定时在线升级设置"));
    // Each missing hook falls back to its modal default separately, so a caller may replace either
    // one alone.
    if (!hooks_.askName)
        hooks_.askName = AskTaskName;
    if (!hooks_.editJob)
        hooks_.editJob = ScheduleJobDialog::Edit;

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("jobList"));
    QAction* add =
        MakeAction(frame, "actTaskAdd", QStringLiteral("添加任务"), QKeySequence("Ctrl+N"));
    QAction* edit =
        MakeAction(frame, "actTaskEdit", QStringLiteral("编辑任务"), QKeySequence("Ctrl+E"));
    QAction* del =
        MakeAction(frame, "actTaskDel", QStringLiteral("删除任务"), QKeySequence("Ctrl+D"));
    QAction* run = MakeAction(frame, "actTaskRun", QStringLiteral("运行"), QKeySequence("Ctrl+R"));
    QAction* stop =
        MakeAction(frame, "actTaskStop", QStringLiteral("停止"), QKeySequence("Ctrl+S"));
    run->setVisible(false); // running and stopping are not offered here
    stop->setVisible(false);
    connect(add, &QAction::triggered, this, &ScheduledUpdateDialog::AddTask);
    connect(edit, &QAction::triggered, this, &ScheduledUpdateDialog::EditTask);
    connect(del, &QAction::triggered, this, &ScheduledUpdateDialog::DeleteTask);

    auto* bar = new QToolBar(frame);
    bar->addAction(add);
    bar->addAction(edit);
    bar->addAction(del);
    list_ = new QTreeWidget(frame);
    list_->setObjectName(QStringLiteral("lstSchedule"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels({QStringLiteral("任务名称"), QStringLiteral("说明"),
                            QStringLiteral("计划"), QStringLiteral("下次运行时间"),
                            QStringLiteral("上次运行时间")});
    list_->setColumnHidden(1, true); // width 0: the comment is kept, not shown
    for (int column : {0, 2, 3})
        list_->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    // Room for a task name, a plan and two run times side by side.
    const QFontMetrics metrics = list_->fontMetrics();
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24;
    list_->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("定时在线升级任务名称")) +
        metrics.horizontalAdvance(QStringLiteral("每周的星期一 00:00, 每 00 小时")) +
        2 * timeWidth + 40);
    // The context menu offers the same three actions as the toolbar, with the same enabled state.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addActions({add, edit, del});
    // A double-click edits the clicked row, because that row is also the current item, which
    // EditTask reads.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &ScheduledUpdateDialog::EditTask);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ScheduledUpdateDialog::UpdateActions);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(bar);
    frameLayout->addWidget(list_);

    auto* pages = new QTabWidget(this);
    pages->addTab(frame, QStringLiteral("定时在线升级"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* quit = buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    quit->setObjectName(QStringLiteral("btnExit"));
    // Every listed job that the scheduler still finds is saved once more. The first SchedulerError
    // stops the loop, skips accept() and keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            for (const auto& row : schedule_.Rows())
                if (const auto job = schedule_.Find(row.jobName))
                    schedule_.Save(*job);
            accept();
        } catch (const SchedulerError& e) {
            ShowFailure(e, kCaption);
        }
    });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    // The list is filled before the dialog is shown, so a scheduler failure already shows its
    // message box during construction.
    RebuildList();
}

QAction* ScheduledUpdateDialog::Action(const char* name) const {
    // Searches the dialog's child tree. UpdateActions calls the result directly, so every name it
    // asks for must be one given in MakeAction.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void ScheduledUpdateDialog::ShowFailure(const SchedulerError& e, const QString& caption) {
    MessageBox::Current().Show(caption, e.Text(), MessageBox::Icon::Error, MessageBox::Ok);
}

void ScheduledUpdateDialog::RebuildList() {
    // Refresh runs once before the loop, so if it throws, no row is added and the list stays empty
    // under the message box.
    list_->clear();
    try {
        for (const auto& row : schedule_.Refresh()) {
            auto* item = new QTreeWidgetItem(
                list_, {row.taskName, row.comment, row.plan, row.nextRun, row.lastRun});
            // Column 0 shows the task name, while the full scheduler job name is kept in the row's
            // user data for Find and Remove.
            item->setData(0, Qt::UserRole, row.jobName);
        }
    } catch (const SchedulerError& e) {
        ShowFailure(e, kCaption);
    }
    // Runs after both success and failure, so the actions always match the rebuilt list.
    UpdateActions();
}

void ScheduledUpdateDialog::UpdateActions() {
    // A current item that is not selected does not count, so edit and delete need a chosen row.
    const bool selected = list_->currentItem() && list_->currentItem()->isSelected();
    Action("actTaskAdd")->setEnabled(schedule_.CanAdd());
    Action("actTaskEdit")->setEnabled(selected);
    Action("actTaskDel")->setEnabled(selected);
}

void ScheduledUpdateDialog::AddTask() {
    const auto name = hooks_.askName(this, QString::fromUtf8(UpdateSchedule::kDefaultTaskName));
    if (!name)
        return;
    ScheduledJob job;
    try {
        job = schedule_.CreateJob(*name);
    } catch (const SchedulerError& e) {
        // An empty CheckTaskName result means the name itself passed and the failure came from
        // CreateJob's later steps, such as a duplicate or the scheduler's save. Those failures get
        // the new-task failure caption; name errors get the general caption.
        const bool taken = UpdateSchedule::CheckTaskName(*name).isEmpty();
        ShowFailure(e, taken ? QStringLiteral("新建任务失败") : kCaption);
        return;
    }
    try {
        // CreateJob has already stored the job with the scheduler before the editor opens.
        if (hooks_.editJob(this, job))
            schedule_.Save(job);
        else
            schedule_.Remove(job.name); // a job the operator did not confirm is not left behind
    } catch (const SchedulerError& e) {
        ShowFailure(e, kCaption);
    }
    // Rebuilt after every outcome, including a failed save or remove.
    RebuildList();
}

void ScheduledUpdateDialog::EditTask() {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    try {
        // The job is looked up again by its stored name. A job gone from the scheduler is skipped
        // without a message, and a declined edit saves nothing.
        auto job = schedule_.Find(item->data(0, Qt::UserRole).toString());
        if (job && hooks_.editJob(this, *job))
            schedule_.Save(*job);
    } catch (const SchedulerError& e) {
        ShowFailure(e, kCaption);
    }
    RebuildList();
}

void ScheduledUpdateDialog::DeleteTask() {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    const QString jobName = item->data(0, Qt::UserRole).toString();
    const auto answer = MessageBox::Current().Show(
        QStringLiteral("删除确认"), QStringLiteral("您确认要删除 [%1] 任务吗?").arg(jobName),
        MessageBox::Icon::Question, MessageBox::Yes | MessageBox::No);
    if (answer != MessageBox::Answer::Yes)
        return;
    try {
        schedule_.Remove(jobName);
    } catch (const SchedulerError& e) {
        ShowFailure(e, kCaption);
    }
    // Rebuilt even when Remove failed, so the list shows what the scheduler still holds.
    RebuildList();
}

} // namespace lk
