#pragma once
#include "shell/CommandAction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <span>

class QObject;

namespace lk {

// Where a command's short-cut key acts: anywhere in the frame, or only while the focus is in
// the alert window or the detector window (so that one key can serve a command in each).
enum class ShortcutScope { Frame, AlertWindow, DetectorWindow };

// One named command of the main window as the menus, the tool bar and the side bar use it.
struct ActionDef {
    const char* name;     // objectName()
    const char* caption;  // with its "&" accelerator
    const char* category; // kept as the property "category"; may be empty
    const char* shortcut; // key name; may be empty
    const char* right;    // the operator right it needs; may be empty
    ShortcutScope scope = ShortcutScope::Frame;
};

// Every command of the main window, in the order the action list keeps them.
std::span<const ActionDef> MainActionDefs();

// The names of the commands that act on the selected detector.
std::span<const char* const> DetectorCommandNames();

// The six commands of the event-filter submenu.
std::span<const char* const> EventFilterCommandNames();

// Creates and holds the main window's actions, found by name.
class MainActions {
public:
    // Creates one QAction per config as a child of `owner`: caption, category property, short-cut,
    // hint (the caption without its accelerator; the tool tip adds the short-cut) and, for
    // commands that need one, the property "right".
    explicit MainActions(QObject* owner);

    CommandAction* Get(const QString& name) const; // nullptr for an unknown name
    CommandAction* operator[](const char* name) const { return Get(QString::fromLatin1(name)); }
    // Runs `run` each time the command `name` is approved, for as long as `context` lives.
    template <typename F> void OnApproved(const char* name, const QObject* context, F run) const {
        if (CommandAction* command = (*this)[name])
            QObject::connect(command, &CommandAction::approved, context, std::move(run));
    }
    const QList<QAction*>& All() const { return all_; }
    // The actions whose short-cut acts in `scope` (Frame: every action not bound to a child).
    QList<QAction*> InScope(ShortcutScope scope) const;
    // The hint of a caption: "&" accelerators and a trailing "(&X)" removed.
    static QString HintOf(const QString& caption);

private:
    QList<QAction*> all_;
    QHash<QString, CommandAction*> byName_;
};

} // namespace lk
