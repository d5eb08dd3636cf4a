#pragma once
#include "rules/RuleEditorWindow.h"
#include "shell/ForwardingCommands.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace lk {

// The rule library's commands of the main window: the template dialog, the library's version
// and the scheduled update. Everything else goes on to the commands it wraps.
class RuleCommands : public ForwardingCommands {
public:
    RuleCommands(std::shared_ptr<CommandCenter> inner, QString appPath,
                 std::function<QWidget*()> parent);
    void Run(const QString& name) override;
    // The address book the custom-rule dialog opens; none leaves its button disabled.
    void SetObjectPicker(ObjectPicker picker) { picker_ = std::move(picker); }

private:
    QString appPath_;
    std::function<QWidget*()> parent_;
    ObjectPicker picker_;
};

} // namespace lk
