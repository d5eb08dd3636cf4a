#pragma once
#include "rules/RuleEditorWindow.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

namespace lk {

class MainActions;

// The rule library's commands of the main window: the template dialog, the library's version
// and the scheduled update.
class RuleCommands {
public:
    RuleCommands(QString appPath, std::function<QWidget*()> parent);
    // Carries out the approved "ActLocalRuleEdit", "ActGetRuleVer" and "ActAutoUpdate".
    void Connect(const MainActions& actions);
    // The address book the custom-rule dialog opens; none leaves its button disabled.
    void SetObjectPicker(ObjectPicker picker) { picker_ = std::move(picker); }

    void EditTemplates();
    void ShowLibraryInfo();
    void ScheduleUpdates();

private:
    QWidget* Parent() const { return parent_ ? parent_() : nullptr; }

    QString appPath_;
    std::function<QWidget*()> parent_;
    ObjectPicker picker_;
    QObject connections_; // ends the connections to the actions with the commands
};

} // namespace lk
