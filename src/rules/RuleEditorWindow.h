#pragma once
#include "rules/CustomRuleDialog.h"
#include "rules/RuleClassification.h"
#include "rules/RuleDescriptionPane.h"
#include "rules/files/RuleMapFile.h"
#include "rules/files/RuleTypes.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lk {

class RuleEditorWindow;

// What the editor reaches outside itself; an empty member takes the default beside it.
struct RuleEditorHooks {
    DescriptionPaneFactory makePane;                // default: the embedded browser
    std::function<void(RuleEditorWindow&)> addRule; // "增加规则...": default CustomRuleDialog
    ObjectPicker pickObject; // the address book of CustomRuleDialog; none disables its button
};

// The rule editor: one template shown as four trees of rules (system, custom, URL filter,
// keyword filter) with the response actions of the selected rule or root.
class RuleEditorWindow : public QDialog {
    Q_OBJECT
public:
    enum Page { SystemPage = 0, CustomPage, UrlPage, KeywordPage };

    explicit RuleEditorWindow(QWidget* parent = nullptr, RuleEditorHooks hooks = {});
    ~RuleEditorWindow() override;

    // Loads the template and shows the editor modally.
    void Open(const QString& appPath, const QString& templatePath);
    // The loading steps of Open without the modal loop (for tests and benchmarks).
    void Load(const QString& appPath, const QString& templatePath);

    // For the add dialog.
    RuleMap& Rules() { return rules_; }
    QTreeWidget* Tree(Page page) const;
    QTreeWidget* CurrentTree() const;
    int CurrentPage() const;
    QTreeWidgetItem* AddRuleRow(QTreeWidget* tree, const RuleEntry& rule, QTreeWidgetItem* root);
    void UpdateRootState(QTreeWidgetItem* root);
    quint32 NextRuleId(quint32 base) const;
    bool Modified() const { return modified_; }
    void SetModified(bool modified);

    // Commands (also bound to the actions).
    void ChangeGrouping(RuleGrouping grouping);
    RuleGrouping Grouping() const { return grouping_; }
    // False (the current file left as it was) when the file cannot be written.
    bool Save();
    void DeleteSelected();
    // Selects every system row with the number typed in the search box, or else the next row
    // whose name holds the typed text (case-insensitive); says so when nothing matches.
    void Search();
    void CollapseAll();
    void ExpandAll();

    QTreeWidget* ActionTree() const { return actionTree_; }
    const RuleHeaderTexts& Header() const { return header_; }

public slots:
    // Leaving the editor (close box, Esc, "退出规则编辑"): asks to save a modified template.
    void reject() override;

private:
    void BuildWidgets();
    void BuildActionTree();
    QTreeWidget* MakeRuleTree(const QString& name);
    void FillSystemTree();
    void FillSingleRootTree(QTreeWidget* tree, const QString& rootName, const RuleIdRange& range);
    void UpdateAllRoots(QTreeWidget* tree);
    void TakeActiveFlags(QTreeWidget* tree);
    QList<quint32> RuleIdsUnder(QTreeWidgetItem* item) const;
    void ShowActionsFor(QTreeWidget* tree, QTreeWidgetItem* item);
    void DisableActionTree();
    void OnRuleItemChanged(QTreeWidget* tree, QTreeWidgetItem* item, int column);
    void OnActionItemChanged(QTreeWidgetItem* item, int column);
    void OnPageChanged(int index);
    void UpdateCommandStates();
    QUrl HelpPage(const QString& relative) const;

    RuleEditorHooks hooks_;
    QString templatePath_;
    QString appPath_;
    RuleMap rules_;
    RuleHeaderTexts header_;
    bool modified_ = false;
    RuleGrouping grouping_ = RuleGrouping::AttackClass;
    QTreeWidget* selectedTree_ = nullptr;
    QTreeWidgetItem* selectedItem_ = nullptr;
    int updating_ = 0; // >0 while the editor changes boxes itself

    QTabWidget* pages_ = nullptr;
    QTreeWidget* trees_[4] = {};
    QTreeWidget* actionTree_ = nullptr;
    QComboBox* cbGroup_ = nullptr;
    QComboBox* cbSearch_ = nullptr;
    QLabel* status_ = nullptr;
    std::unique_ptr<RuleDescriptionPane> pane_;
    QAction* actAdd_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actSave_ = nullptr;
    QAction* actSearch_ = nullptr;
    QAction* actHelp_ = nullptr;
    QAction* actExit_ = nullptr;
};

} // namespace lk
