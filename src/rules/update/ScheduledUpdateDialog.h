#pragma once
#include "rules/update/UpdateSchedule.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QTreeWidget;

namespace lk {

// "定时在线升级设置": the list of the console's scheduled update jobs with add, edit and delete.
class ScheduledUpdateDialog : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The name box; nothing when the operator gives up. Default: the modal box.
        std::function<std::optional<QString>(QWidget*, const QString& proposed)> askName;
        // The job's schedule and settings pages; true when confirmed. Default: the modal pages.
        std::function<bool(QWidget*, ScheduledJob&)> editJob;
    };

    ScheduledUpdateDialog(TaskSchedulerBackend& scheduler, const QString& appPath, Hooks hooks = {},
                          QWidget* parent = nullptr);

    void AddTask();
    void EditTask();
    void DeleteTask();
    void RebuildList();
    void UpdateActions();

    QTreeWidget* List() const { return list_; }
    QAction* Action(const char* name) const;
    UpdateSchedule& Schedule() { return schedule_; }

private:
    void ShowFailure(const SchedulerError& e, const QString& caption);

    UpdateSchedule schedule_;
    Hooks hooks_;
    QTreeWidget* list_;
};

// The name box of a new task: the proposed name, at most 20 characters, not editable.
std::optional<QString> AskTaskName(QWidget* parent, const QString& proposed);

} // namespace lk
