#pragma once
#include <QAction>

namespace lk {

// A command of the main window. The menus, the tool bar, the short-cuts and the context menus
// trigger it; the main window then checks that it may run now (no other command waits, the
// operator has its right) and emits `approved`. The part of the console that carries the command
// out connects to `approved`, never to `triggered`.
class CommandAction : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;

signals:
    void approved();
};

} // namespace lk
