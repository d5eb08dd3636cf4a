/*
 * Edits a copy of one scheduled job, with a list of its run triggers on top and a form below that
 * shows and writes back the selected trigger. Selecting a row copies that trigger into the form
 * (ShowTrigger). Any change in the form copies the form back into the trigger and relabels its row
 * (StoreTrigger). The loading_ flag keeps these two from feeding each other while the form or the
 * list is refilled. The job is handed back only through Job or Edit, with the comment read from
 * its field at that moment.
 */
#include "rules/update/ScheduleJobDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lk {

namespace {
// Labels of the seven day boxes. Box i stands for bit i of a trigger's weekDays.
const char* const kDayNames[] = {"一", "二", "三", "四", "五", "六", "日"};
}

ScheduleJobDialog::ScheduleJobDialog(const ScheduledJob& job, QWidget* parent)
    : QDialog(parent), job_(job) {
    setObjectName(QStringLiteral("ScheduleJobDialog"));
    // Only the part before the first dot is shown, so a job named "daily.job" gives the title
    // suffix "daily".
    setWindowTitle(QStringLiteral("设置计划任务 ") + job.name.section(QLatin1Char('.'), 0, 0));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstTriggers"));
    auto* add = new QPushButton(QStringLiteral("新建"), this);
    add->setObjectName(QStringLiteral("btnAddTrigger"));
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("btnDeleteTrigger"));

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("cbKind"));
    // The item order must follow ScheduleTrigger::Kind, because the index is cast to the enum in
    // StoreTrigger and back to an int in ShowTrigger.
    kind_->addItems({QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("一次")});
    time_ = new QTimeEdit(this);
    time_->setObjectName(QStringLiteral("edtTime"));
    time_->setDisplayFormat(QStringLiteral("H:mm"));
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setObjectName(QStringLiteral("edtDate"));
    date_->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    auto* dayRow = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        days_[i] = new QCheckBox(QString::fromUtf8(kDayNames[i]), this);
        days_[i]->setObjectName(QStringLiteral("chkDay%1").arg(i));
        dayRow->addWidget(days_[i]);
    }
    comment_ = new QLineEdit(job.comment, this);
    comment_->setObjectName(QStringLiteral("edtComment"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("计划"), kind_);
    form->addRow(QStringLiteral("时间"), time_);
    form->addRow(QStringLiteral("星期"), dayRow);
    form->addRow(QStringLiteral("日期"), date_);
    form->addRow(QStringLiteral("说明"), comment_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, &ScheduleJobDialog::ShowTrigger);
    connect(add, &QPushButton::clicked, this, [this] {
        job_.triggers << ScheduleTrigger{};
        RefreshList();
        // Selecting the new last row calls ShowTrigger, which fills the form from the default
        // trigger.
        list_->setCurrentRow(int(job_.triggers.size()) - 1);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = list_->currentRow();
        // With no current row, the delete button does nothing.
        if (row < 0)
            return;
        job_.triggers.removeAt(row);
        RefreshList();
    });
    connect(kind_, &QComboBox::currentIndexChanged, this, &ScheduleJobDialog::StoreTrigger);
    connect(time_, &QTimeEdit::timeChanged, this, &ScheduleJobDialog::StoreTrigger);
    connect(date_, &QDateEdit::dateChanged, this, &ScheduleJobDialog::StoreTrigger);
    for (QCheckBox* day : days_)
        connect(day, &QCheckBox::toggled, this, &ScheduleJobDialog::StoreTrigger);
    RefreshList();
    // Row 0 is selected so the form starts with the first trigger. When there are no triggers, the
    // form keeps its defaults and stores nothing.
    list_->setCurrentRow(job_.triggers.isEmpty() ? -1 : 0);
}

void ScheduleJobDialog::RefreshList() {
    // While this is set, StoreTrigger returns at once, so no widget signal during the rebuild
    // writes into job_.
    loading_ = true;
    list_->clear();
    for (const auto& t : job_.triggers)
        list_->addItem(t.Text());
    loading_ = false;
}

void ScheduleJobDialog::ShowTrigger(int row) {
    if (row < 0 || row >= job_.triggers.size())
        return;
    // Each setter below emits a change signal connected to StoreTrigger. The flag stops those
    // signals from writing back a trigger that is only half shown.
    loading_ = true;
    const ScheduleTrigger& t = job_.triggers[row];
    kind_->setCurrentIndex(int(t.kind));
    time_->setTime(t.at);
    // A trigger without a valid date leaves the editor's previous date showing, and the next
    // stored change writes that date into the trigger.
    if (t.date.isValid())
        date_->setDate(t.date);
    for (int i = 0; i < 7; ++i)
        days_[i]->setChecked(t.weekDays & (1 << i));
    loading_ = false;
}

void ScheduleJobDialog::StoreTrigger() {
    const int row = list_->currentRow();
    if (loading_ || row < 0 || row >= job_.triggers.size())
        return;
    ScheduleTrigger& t = job_.triggers[row];
    t.kind = ScheduleTrigger::Kind(kind_->currentIndex());
    t.at = time_->time();
    t.date = date_->date();
    // The mask is rebuilt from all seven boxes rather than changed one bit at a time, so the
    // stored value always equals what the boxes show.
    t.weekDays = 0;
    for (int i = 0; i < 7; ++i)
        if (days_[i]->isChecked())
            t.weekDays |= 1 << i;
    // Only this row's text changes. Rebuilding the list here would move the current row.
    list_->item(row)->setText(t.Text());
}

ScheduledJob ScheduleJobDialog::Job() const {
    ScheduledJob job = job_;
    // The comment is taken from its field only here, not on every edit.
    job.comment = comment_->text();
    return job;
}

bool ScheduleJobDialog::Edit(QWidget* parent, ScheduledJob& job) {
    ScheduleJobDialog page(job, parent);
    if (page.exec() != QDialog::Accepted)
        return false;
    // The caller's job is replaced only on OK. Cancel leaves it as it was.
    job = page.Job();
    return true;
}

} // namespace lk
