/*
 * Describes the menu bar and tool bar as constant tables and builds them from the actions
 * MainActions already holds. Each menu is a flat list of entries in which SubmenuBegin and
 * SubmenuEnd pairs nest; BuildMenus tracks them with a stack. Item entries create extra
 * CommandActions owned by their menu, and these come back by name together with the submenu
 * actions. BuildToolBar walks a list of names in which "-" is a separator and kSessionButton
 * becomes a plain tool button.
 */
#include "shell/MainMenus.h"

#include "shell/MainActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <vector>

namespace lk {

namespace {

using E = MenuEntry;

// Shorthand for an entry that places the shared action of that name.
constexpr E A(const char* name) {
    return {E::Action, name};
}
constexpr E kSep{E::Separator};

// A hidden separator keeps its place in the menu but is never drawn.
constexpr MenuEntry kFile[] = {
    A("actSetup"), A("ActCustomWin"), kSep, A("ActLogin"), {E::HiddenSeparator}, A("ActExit"),
};

// Each SubmenuBegin needs a matching SubmenuEnd in the same list, so that the stack of open menus
// never pops its top-level menu.
constexpr MenuEntry kView[] = {
    A("actDetailMsg"),
    kSep,
    {E::SubmenuBegin, "MenuEventFilter", "事件过滤", "忽略所有发生的该事件"},
    A("ActEventFilter"),
    A("ActFilteEventWithSrc"),
    A("ActFilteEventWithDst"),
    A("ActFilteAllSrc"),
    A("ActFilteAllDst"),
    A("ActFilteSrcWithDst"),
    {E::SubmenuEnd},
    A("ActEditEventFilter"),
    kSep,
    A("actLockFrm"),
    A("ActExpandAll"),
    A("ActCollapseAll"),
    kSep,
    {E::SubmenuBegin, "MenuConvertIP", "转换IP", "解析IP到机器名或域名的对应关系"},
    A("ActUseIP"),
    A("ActGetMacName"),
    A("ActOPXBook"),
    kSep,
    A("ActClearIP2MAC"),
    {E::SubmenuEnd},
    kSep,
    A("ActClearAllLog"),
    kSep,
    A("actAgent"),
    A("actAlertMsg"),
};

constexpr MenuEntry kNetwork[] = {
    A("ActRestartnetwork"),
    A("ActDisconnect"),
    kSep,
    A("ActFlashAgentInfo"),
    kSep,
    A("ActStartAgent"),
    A("ActStopAgent"),
    A("ActRestartAgent"),
    kSep,
    A("ActAgcSet"),
    A("ActRuleSet"),
    A("ActComback"),
    kSep,
    A("ActAsynAgentLog"),
    kSep,
    A("ActRestartSrv"),
    A("ActStopSrv"),
    kSep,
    A("ActAddAgent"),
    A("ActDeleteAgent"),
    A("ActAgentUpdate"),
    kSep,
    A("ActTCPSession"),
    {E::Item, "MenuClearSession", "清除TCP SESSION 记录", ""},
};

constexpr MenuEntry kRules[] = {
    A("ActLocalRuleEdit"), kSep, A("ActOnline"), A("ActAutoUpdate"), kSep, A("ActGetRuleVer"),
};

constexpr MenuEntry kAnalysis[] = {A("ActLogAlyzer")};

constexpr MenuEntry kTools[] = {
    A("ActArp"),
    {E::Item, "MenuPing", "Ping(&P)", "Ping工具"},
};

constexpr MenuEntry kWindow[] = {A("ActCascadeWindows"), A("ActTileWindows"), A("ActMinAll")};

constexpr MenuEntry kHelp[] = {
    A("ActHelp"),
    kSep,
    {E::Item, "MenuMakerHome", "澄岩数码主页", ""},
    {E::Item, "MenuProductHome", "岚镜产品主页", ""},
    {E::Item, "MenuProductUpdate", "岚镜产品升级", ""},
    kSep,
    {E::Item, "MenuAbout", "关于(&A)", ""},
};

// The menu bar shows these menus in this order.
constexpr MenuDef kMenus[] = {
    {"MenuFile", "文件(&F)", kFile},
    {"MenuView", "视图(&V)", kView},
    {"MenuNetwork", "网络(&N)", kNetwork},
    {"MenuRules", "规则库(&R)", kRules},
    {"MenuAnalysis", "日志分析(&A)", kAnalysis},
    {"MenuTools", "工具(&T)", kTools},
    {"MenuWindow", "窗口(&W)", kWindow},
    {"MenuHelp", "帮助(&H)", kHelp},
};

// Names refer to MainActions entries, except "-" (a separator) and kSessionButton.
constexpr const char* kToolBar[] = {
    "ActRestartnetwork",
    "ActDisconnect",
    "-",
    "ActLogAlyzer",
    "-",
    "ActArp",
    "-",
    "ActCascadeWindows",
    "ActTileWindows",
    "-",
    "ActCustomWin",
    "-",
    "actAgent",
    "actAlertMsg",
    "-",
    kSessionButton,
    "-",
    "ActHelp",
};

// The item is a child of its menu and is deleted with it; its status tip is the entry's hint,
// which may be empty.
QAction* NewItem(QMenu* menu, const MenuEntry& e) {
    // A plain item is a command like any other: the main window approves it before it runs.
    auto* item = new CommandAction(QString::fromUtf8(e.caption), menu);
    item->setObjectName(QString::fromLatin1(e.name));
    item->setStatusTip(QString::fromUtf8(e.hint));
    menu->addAction(item);
    return item;
}

} // namespace

std::span<const MenuDef> MainMenuDefs() {
    return kMenus;
}

std::span<const char* const> ToolBarLayout() {
    return kToolBar;
}

QHash<QString, QAction*> BuildMenus(QMenuBar* bar, const MainActions& actions) {
    QHash<QString, QAction*> items;
    for (const MenuDef& config : kMenus) {
        auto* top = bar->addMenu(QString::fromUtf8(config.caption));
        top->setObjectName(QString::fromLatin1(config.name));
        std::vector<QMenu*> open{top};
        for (const MenuEntry& e : config.entries) {
            QMenu* menu = open.back();
            switch (e.kind) {
            case E::Action:
                // The same shared action can also sit on the tool bar, so menus never own the
                // actions placed here.
                menu->addAction(actions[e.name]);
                break;
            case E::Separator:
                menu->addSeparator();
                break;
            case E::HiddenSeparator:
                menu->addSeparator()->setVisible(false);
                break;
            case E::Item:
                items.insert(QString::fromLatin1(e.name), NewItem(menu, e));
                break;
            case E::SubmenuBegin: {
                auto* sub = menu->addMenu(QString::fromUtf8(e.caption));
                sub->setObjectName(QString::fromLatin1(e.name));
                // The menu and its action carry the same name so either can be found by
                // objectName; the action is the one returned in items.
                sub->menuAction()->setObjectName(QString::fromLatin1(e.name));
                sub->menuAction()->setStatusTip(QString::fromUtf8(e.hint));
                sub->setToolTipsVisible(true);
                items.insert(QString::fromLatin1(e.name), sub->menuAction());
                // The following entries go into this submenu until the matching SubmenuEnd pops
                // it.
                open.push_back(sub);
                break;
            }
            case E::SubmenuEnd:
                open.pop_back();
                break;
            }
        }
    }
    // Holds only Item actions and submenu actions keyed by name; shared table actions are reached
    // through MainActions instead.
    return items;
}

void BuildToolBar(QToolBar* bar, const MainActions& actions) {
    for (const char* name : kToolBar) {
        const QString n = QString::fromLatin1(name);
        if (n == QLatin1String("-")) {
            bar->addSeparator();
        } else if (n == QLatin1String(kSessionButton)) {
            // The button gets only a name, auto-raise and its hint here; it carries no action or
            // caption.
            auto* button = new QToolButton(bar);
            button->setObjectName(n);
            button->setAutoRaise(true);
            button->setToolTip(QString::fromUtf8(kSessionButtonHint));
            button->setStatusTip(QString::fromUtf8(kSessionButtonHint));
            bar->addWidget(button);
        } else {
            // Get returns nullptr for a name missing from the action table.
            bar->addAction(actions.Get(n));
        }
    }
}

} // namespace lk
