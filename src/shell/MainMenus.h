#pragma once
#include <QHash>
#include <QString>
#include <span>

class QAction;
class QMenuBar;
class QToolBar;

namespace lk {

class MainActions;

// One line of a menu: a named action, a separator, a plain item of its own, or the start or
// end of a submenu (plain items and submenus carry their own name, caption and hint).
struct MenuEntry {
    enum Kind { Action, Separator, HiddenSeparator, Item, SubmenuBegin, SubmenuEnd };
    Kind kind;
    const char* name = "";
    const char* caption = "";
    const char* hint = "";
};

struct MenuDef {
    const char* name;
    const char* caption;
    std::span<const MenuEntry> entries;
};

// The main window's menus in menu-bar order.
std::span<const MenuDef> MainMenuDefs();

// The tool bar from left to right: action names, "-" for a separator, and "sessionButton",
// the session viewer's button.
std::span<const char* const> ToolBarLayout();

inline constexpr const char* kSessionButton = "sessionButton";
inline constexpr const char* kSessionButtonHint = "显示当前的TCP SESSION 信息";

// Builds the menus into the bar. Returns the plain items and submenu actions by name.
QHash<QString, QAction*> BuildMenus(QMenuBar* bar, const MainActions& actions);
// Fills the tool bar; the session button is created as a tool button named sessionButton.
void BuildToolBar(QToolBar* bar, const MainActions& actions);

} // namespace lk
