/*
 * Holds the table of the main window's commands and turns it into actions. The constructor creates
 * one CommandAction per entry, in table order, and sets its name, category, hints, short-cut,
 * scope and required right, then indexes it by name for Get; InScope filters by the stored scope.
 * Two shorter name lists pick out the detector commands and the event-filter submenu. All three
 * tables are returned as spans over static arrays, so callers read them without copies.
 */
#include "shell/MainActions.h"

#include <QAction>
#include <QKeySequence>
#include <QRegularExpression>

namespace lk {

namespace {

// Some keys appear twice with different scopes, kept apart only by the focus rule: Ctrl+E for
// ActRuleSet (detector window) and ActEditEventFilter (alert window), Ctrl+C and Ctrl+P likewise.
// An entry without a scope is Frame.
constexpr ActionDef kActions[] = {
    {"ActExit", "退出(&X)", "", "", ""},
    {"ActMinAll", "最小化(&M)", "", "", ""},
    {"ActTileWindows", "平铺(&P)", "", "", ""},
    {"ActCascadeWindows", "对齐(&D)", "", "", ""},
    {"ActLogAlyzer", "日志分析(&A)", "", "", "启动日志分析"},
    {"ActArp", "ARP查询(&Q)", "", "", ""},
    {"ActStartAgent", "启动探测器", "AgentState", "Ctrl+S", "启动探测器",
     ShortcutScope::DetectorWindow},
    {"ActStopAgent", "停止探测器运行", "AgentState", "Ctrl+P", "停止探测器",
     ShortcutScope::DetectorWindow},
    {"ActRestartSrv", "重新启动探测器所在服务器", "AgentState", "", ""},
    {"ActStopSrv", "关闭探测器所在服务器", "AgentState", "", ""},
    {"ActFlashAgentInfo", "刷新探测器信息", "AgentState", "F5", "", ShortcutScope::DetectorWindow},
    {"ActAsynAgentLog", "同步探测器端日志信息", "AgentState", "", ""},
    {"ActAgentUpdate", "探测器升级...", "AgentState", "", ""},
    {"ActAgcSet", "参数设置...", "AgentState", "Ctrl+G", "", ShortcutScope::DetectorWindow},
    {"ActRuleSet", "规则编辑...", "AgentState", "Ctrl+E", "", ShortcutScope::DetectorWindow},
    {"ActRestartnetwork", "重新连接网络", "AgentState", "Ctrl+C", "",
     ShortcutScope::DetectorWindow},
    {"ActDisconnect", "断开连接", "AgentState", "Ctrl+D", "", ShortcutScope::DetectorWindow},
    {"ActHelp", "帮助(&H)", "other", "", ""},
    {"ActSession", "TCP SESSION 记录", "other", "", ""},
    {"ActAddAgent", "激活探测器...", "AgentState", "Ctrl+A", "", ShortcutScope::DetectorWindow},
    {"ActEventFilter", "忽略事件", "", "", ""},
    {"ActFilteEventWithSrc", "忽略源和事件", "", "", ""},
    {"ActFilteEventWithDst", "忽略目的和事件", "", "", ""},
    {"ActFilteAllSrc", "忽略源", "", "", ""},
    {"ActFilteAllDst", "忽略目的", "", "", ""},
    {"ActFilteSrcWithDst", "忽略源到目的的事件", "", "", ""},
    {"actSetup", "参数设置(&S)", "other", "", ""},
    {"ActScreenLock", "锁定画面", "other", "", ""},
    {"ActDirectRunCmd", "运行命令", "AgentState", "", ""},
    {"actLockFrm", "锁定画面", "", "Ctrl+L", "", ShortcutScope::AlertWindow},
    {"actDetailMsg", "详细信息...", "", "Ctrl+I", "", ShortcutScope::AlertWindow},
    {"actAlertMsg", "显示/隐藏日志信息窗口", "Displayfrm", "", ""},
    {"actAgent", "显示/隐藏探测器信息窗口", "Displayfrm", "", ""},
    {"ActRestartAgent", "刷新探测器端缓存", "AgentState", "", ""},
    {"ActLocalRuleEdit", "规则库...(&R)", "Displayfrm", "", "启动规则编辑"},
    {"ActComback", "恢复到上次规则升级", "AgentState", "", ""},
    {"ActDeleteAgent", "删除未使用探测器", "AgentState", "Delete", "",
     ShortcutScope::DetectorWindow},
    {"ActTCPSession", "TCP SESSION 记录 ...", "AgentState", "", ""},
    {"ActLogin", "审计管理(&S)", "other", "", ""},
    {"ActCustomWin", "自定义窗口设置(&C)", "", "", ""},
    {"ActClearAllLog", "清除当前日志", "Displayfrm", "Ctrl+C", "", ShortcutScope::AlertWindow},
    {"ActGetMacName", "使用机器名转换IP", "", "", ""},
    {"ActUseIP", "只使用IP显示", "", "", ""},
    {"ActOPXBook", "使用地址簿转换IP", "", "", ""},
    {"ActClearIP2MAC", "清空IP机器名(域名)列表", "", "", ""},
    {"ActEditEventFilter", "编辑事件过滤器...", "other", "Ctrl+E", "", ShortcutScope::AlertWindow},
    {"ActOnline", "在线升级...(&U)", "", "", "启动在线升级"},
    {"ActAutoUpdate", "自动升级设置...(&E)", "", "", ""},
    {"ActGetRuleVer", "获得当前控制台的规则库版本(&V)", "", "", ""},
    {"ActExpandAll", "展开所有节点", "", "Ctrl+X", "", ShortcutScope::AlertWindow},
    {"ActCollapseAll", "收缩所有节点", "", "Ctrl+P", "", ShortcutScope::AlertWindow},
};

// These names must match kActions exactly, because actions are looked up by objectName.
constexpr const char* kDetectorCommands[] = {
    "ActStartAgent",   "ActStopAgent",   "ActRestartSrv", "ActStopSrv", "ActFlashAgentInfo",
    "ActAsynAgentLog", "ActAgentUpdate", "ActAgcSet",     "ActRuleSet", "ActRestartAgent",
    "ActComback",      "ActDeleteAgent", "ActTCPSession",
};

constexpr const char* kEventFilterCommands[] = {
    "ActEventFilter", "ActFilteEventWithSrc", "ActFilteEventWithDst",
    "ActFilteAllSrc", "ActFilteAllDst",       "ActFilteSrcWithDst",
};

} // namespace

std::span<const ActionDef> MainActionDefs() {
    return kActions;
}

std::span<const char* const> DetectorCommandNames() {
    return kDetectorCommands;
}

std::span<const char* const> EventFilterCommandNames() {
    return kEventFilterCommands;
}

QString MainActions::HintOf(const QString& caption) {
    // Built once. It matches a trailing "(&" plus one character and ")"; any other "&" is removed
    // on the next step.
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)$"));
    QString hint = caption;
    hint.remove(accelerator);
    hint.remove(QLatin1Char('&'));
    return hint;
}

MainActions::MainActions(QObject* owner) {
    for (const ActionDef& config : kActions) {
        // Each action is a child of owner and deleted with it, so the pointers kept here are valid
        // only while owner lives.
        auto* action = new CommandAction(QString::fromUtf8(config.caption), owner);
        const QString name = QString::fromLatin1(config.name);
        action->setObjectName(name);
        action->setProperty("category", QString::fromLatin1(config.category));
        // For example, "退出(&X)" gives the hint "退出" and "规则库...(&R)" gives "规则库...".
        QString tip = HintOf(action->text());
        action->setStatusTip(tip);
        // An empty short-cut string fails this test, so the tool tip stays equal to the status
        // tip. "参数设置..." with Ctrl+G gets a tool tip like "参数设置... (Ctrl+G)" in the platform's
        // native key text.
        if (*config.shortcut) {
            const QKeySequence keys(QString::fromLatin1(config.shortcut));
            action->setShortcut(keys);
            tip +=
                QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
        }
        action->setToolTip(tip);
        action->setProperty("shortcutScope", int(config.scope));
        // The key then works only while focus is inside a widget the action has been added to,
        // which lets one key serve a command in each child window.
        if (config.scope != ShortcutScope::Frame)
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // With an empty right the property is never set and reads back as an invalid QVariant.
        if (*config.right)
            action->setProperty("right", QString::fromUtf8(config.right));
        all_.append(action);
        // If a name repeats, byName_ keeps the later action while all_ keeps both.
        byName_.insert(name, action);
    }
}

// A linear scan comparing the stored scope property; Frame returns the actions whose entries gave
// no scope.
QList<QAction*> MainActions::InScope(ShortcutScope scope) const {
    QList<QAction*> found;
    for (QAction* action : all_)
        if (action->property("shortcutScope").toInt() == int(scope))
            found.append(action);
    return found;
}

// Returns nullptr for a name that is not in the table.
CommandAction* MainActions::Get(const QString& name) const {
    return byName_.value(name, nullptr);
}

} // namespace lk
