#pragma once
#include "platform/TaskScheduler.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QTimeEdit;

namespace lk {

// The schedule and settings of one job: its run times and its comment.
class ScheduleJobDialog : public QDialog {
    Q_OBJECT
public:
    ScheduleJobDialog(const ScheduledJob& job, QWidget* parent = nullptr);
    // The job with the operator's changes.
    ScheduledJob Job() const;

    // The dialog as the job list uses it: true when the operator confirmed.
    static bool Edit(QWidget* parent, ScheduledJob& job);

private:
    void ShowTrigger(int row);
    void StoreTrigger();
    void RefreshList();

    ScheduledJob job_;
    QListWidget* list_;
    QComboBox* kind_;
    QTimeEdit* time_;
    QDateEdit* date_;
    QCheckBox* days_[7];
    QLineEdit* comment_;
    bool loading_ = false;
};

} // namespace lk
