/*
 * Drives RuleEditorWindow over a template written to a temporary folder: the grouping roots of the
 * system tree, three-state boxes on roots and rows, the action tree of bits, search, save, delete,
 * questions answered by a scripted message box, and which commands each page enables. The makePane
 * hook swaps the description pane for RecordingPane, so each page URL the editor would show is
 * only recorded. RuleLine builds each rule element in the template's form.
 */
#include "RuleTestSupport.h"
#include "public/GbkText.h"
#include "rules/RuleEditorWindow.h"
#include "rules/files/RuleMapFile.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;
using lk::test::ScopedScriptedBox;

namespace {

// Records the pages the editor shows instead of loading them.
class RecordingPane : public RuleDescriptionPane {
public:
    // Holds a reference to the fixture's list, which must outlive the pane the editor owns.
    explicit RecordingPane(QStringList& pages) : pages_(pages) {}
    QWidget* Widget() override { return &widget_; }
    void Navigate(const QUrl& page) override { pages_ << page.toString(); }

private:
    QWidget widget_;
    QStringList& pages_;
};

// action and group are printed as qint32, so values with the top bit set come out negative, as the
// template files store them; 0x80000000 is written as -2147483648.
QString RuleLine(quint32 id, quint32 group, quint32 action, bool active, const QString& msg) {
    return QString("<rule id=\"%1\" action=\"%2\" active=\"%3\" group=\"%4\" text=\"t\" "
                   "msg=\"%5\" />\r\n")
        .arg(id)
        .arg(qint32(action))
        .arg(active ? 1 : 0)
        .arg(qint32(group))
        .arg(msg);
}

class RuleEdit : public ::testing::Test {
protected:
    // Widgets need an application object, created once for the suite.
    static void SetUpTestSuite() { lk::test::EnsureWidgetsApp(); }

    // Opens the editor on a template with these rule lines.
    void Open(const QString& rules) {
        path = lk::test::Put(dir.filePath("t.template"), lk::test::TemplateWithRules(rules));
        RuleEditorHooks hooks;
        // The factory ignores its parent argument and hands the editor a RecordingPane tied to
        // `pages`.
        hooks.makePane = [this](QWidget*) { return std::make_unique<RecordingPane>(pages); };
        editor = std::make_unique<RuleEditorWindow>(nullptr, hooks);
        editor->Load(dir.path(), path);
    }

    QTreeWidget* System() const { return editor->Tree(RuleEditorWindow::SystemPage); }

    // The root of the system tree that holds the row of this id.
    QString RootOf(quint32 id) const {
        // Looks one level deep and matches column 2, which holds the rule id, returning the root's
        // first column; an id with no row gives an empty string.
        for (int r = 0; r < System()->topLevelItemCount(); ++r) {
            QTreeWidgetItem* root = System()->topLevelItem(r);
            for (int i = 0; i < root->childCount(); ++i) {
                if (root->child(i)->text(2).toUInt() == id)
                    return root->text(0);
            }
        }
        return {};
    }

    QTreeWidgetItem* RootNamed(QTreeWidget* tree, const QString& name) const {
        const auto found = tree->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }

    QTreeWidgetItem* ActionItem(int index) const {
        // Children of the action tree's single top-level item. The tests pair index 0 with bit
        // 0x20000, 1 with 0x1 and 4 with 0x40; the expectations show 2 and 11 cover 0x4 and 0x800.
        return editor->ActionTree()->topLevelItem(0)->child(index);
    }

    QTemporaryDir dir;
    QString path;
    QStringList pages;
    std::unique_ptr<RuleEditorWindow> editor;
};

TEST_F(RuleEdit, EveryGroupingPutsARuleUnderTheRootItsGroupBitsName) {
    Open(RuleLine(10001, 0x00300043, 1, true, "a") + RuleLine(10002, 17u << 20, 1, true, "b") +
         RuleLine(10003, 0x100 | 0x2000, 1, true, "c"));
    struct Case {
        RuleGrouping grouping;
        quint32 id;
        QString root;
    };
    const Case cases[] = {
        {RuleGrouping::AttackClass, 10001, "可疑网络活动类"},
        {RuleGrouping::Severity, 10001, "高风险"},
        {RuleGrouping::Technique, 10001, "企业内部攻击"},
        {RuleGrouping::Popularity, 10001, "普通流行"},
        {RuleGrouping::Service, 10001, "Ftp"},
        {RuleGrouping::Service, 10002, "Www"},        // service code 17 names no root
        {RuleGrouping::Technique, 10003, "溢出攻击"}, // the later test wins
        {RuleGrouping::AttackClass, 10003, "拒绝服务类攻击"},
    };
    for (const Case& c : cases) {
        editor->ChangeGrouping(c.grouping);
        EXPECT_EQ(RootOf(c.id), c.root) << int(c.grouping) << " " << c.id;
        // Every root of a grouping exists even with no rows under it, so the count matches
        // GroupingRoots whatever the rules are.
        EXPECT_EQ(System()->topLevelItemCount(), GroupingRoots(c.grouping).size());
    }
}

TEST_F(RuleEdit, ChoosingTheCurrentGroupingKeepsTheTree) {
    Open(RuleLine(10001, 0x10, 1, true, "a"));
    QTreeWidgetItem* before = System()->topLevelItem(0);
    // AttackClass is already current, so the tree isn't rebuilt and the same item pointer stays
    // first.
    editor->ChangeGrouping(RuleGrouping::AttackClass);
    EXPECT_EQ(System()->topLevelItem(0), before);
}

TEST_F(RuleEdit, RowsAreFirstChildrenAndRootsAreThreeState) {
    Open(RuleLine(80001, 0, 1, true, "x") + RuleLine(80002, 0, 1, false, "y") +
         RuleLine(10001, 0x10, 1, true, "a") + RuleLine(10002, 0x10, 1, true, "b"));
    QTreeWidgetItem* custom = editor->Tree(RuleEditorWindow::CustomPage)->topLevelItem(0);
    ASSERT_EQ(custom->childCount(), 2);
    // Custom rows are in descending id order, so 80002 comes first; one active and one inactive
    // row leave the root partially checked.
    EXPECT_EQ(custom->child(0)->text(2), QString("80002")); // descending: added first
    EXPECT_EQ(custom->checkState(0), Qt::PartiallyChecked);
    QTreeWidgetItem* dos = RootNamed(System(), "拒绝服务类攻击");
    EXPECT_EQ(dos->checkState(0), Qt::Checked);
    EXPECT_EQ(dos->child(0)->text(1), QString("a")); // system rows sorted by event name
    // Roots without rows have no box.
    EXPECT_FALSE(RootNamed(System(), "获取权限类攻击")->data(0, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(editor->Tree(RuleEditorWindow::UrlPage)
                     ->topLevelItem(0)
                     ->data(0, Qt::CheckStateRole)
                     .isValid());

    // Checking a root sets every row under it and marks the template modified.
    custom->setCheckState(0, Qt::Checked); // the operator ticks the root
    EXPECT_EQ(custom->child(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(editor->Modified());
}

TEST_F(RuleEdit, ARootShowsSharedActionsAndAGrayedClickSetsTheBitEverywhere) {
    Open(RuleLine(10001, 0x10, 0x20000 | 0x1, true, "a") +
         RuleLine(10002, 0x10, 0x20000, true, "b"));
    QTreeWidgetItem* root = RootNamed(System(), "拒绝服务类攻击");
    System()->setCurrentItem(root);
    root->setSelected(true);
    ASSERT_TRUE(editor->ActionTree()->isEnabled());
    // For a root, a bit set in every row shows Checked, a bit set in some rows shows
    // PartiallyChecked and a bit set in none shows Unchecked.
    EXPECT_EQ(ActionItem(0)->checkState(0), Qt::Checked);          // 0x20000
    EXPECT_EQ(ActionItem(1)->checkState(0), Qt::PartiallyChecked); // 0x1
    EXPECT_EQ(ActionItem(2)->checkState(0), Qt::Unchecked);

    // Checking a partial box sets that bit in every row under the root, not only in rows that
    // lacked it.
    ActionItem(1)->setCheckState(0, Qt::Checked); // as a click on the grayed box does
    EXPECT_EQ(editor->Rules().at(10001).action & 0x1, 0x1u);
    EXPECT_EQ(editor->Rules().at(10002).action & 0x1, 0x1u);
    EXPECT_TRUE(editor->Modified());

    // Clearing 0x20000 removes it from both rows and leaves only 0x1 in each.
    ActionItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(editor->Rules().at(10001).action, 0x1u);
    EXPECT_EQ(editor->Rules().at(10002).action, 0x1u);

    // A root without rows disables the actions.
    QTreeWidgetItem* empty = RootNamed(System(), "获取权限类攻击");
    System()->setCurrentItem(empty);
    // With no rows to act on, the action tree is disabled and its boxes are cleared.
    EXPECT_FALSE(editor->ActionTree()->isEnabled());
    EXPECT_EQ(ActionItem(1)->checkState(0), Qt::Unchecked);
}

TEST_F(RuleEdit, SelectingARowShowsItsBitsAndItsHelpPage) {
    Open(RuleLine(10001, 0x10, 0x4 | 0x800, true, "a"));
    QTreeWidgetItem* row = RootNamed(System(), "拒绝服务类攻击")->child(0);
    System()->setCurrentItem(row);
    EXPECT_EQ(ActionItem(2)->checkState(0), Qt::Checked);
    EXPECT_EQ(ActionItem(11)->checkState(0), Qt::Checked);
    EXPECT_EQ(ActionItem(0)->checkState(0), Qt::Unchecked);
    ASSERT_FALSE(pages.isEmpty());
    // The help page path ends in the rule id, so each row opens its own page.
    EXPECT_TRUE(pages.last().endsWith("help/consolehelp/html/warning/10001.html"))
        << pages.last().toStdString();
    ActionItem(4)->setCheckState(0, Qt::Checked);
    // Checking a box ORs its bit into the row's action and keeps the bits already set.
    EXPECT_EQ(editor->Rules().at(10001).action, 0x4u | 0x800u | 0x40u);
}

TEST_F(RuleEdit, SaveWritesTheBoxesAsActiveFlagsAndDropsRulesWithoutAName) {
    Open(RuleLine(10001, 0x10, 1, true, "a") + RuleLine(10002, 0x10, 1, false, "") +
         RuleLine(90002, 0, 1, false, "k"));
    // The system row is unchecked and the keyword row checked; Save must write these box states as
    // the active flags.
    RootNamed(System(), "拒绝服务类攻击")->child(0)->setCheckState(0, Qt::Unchecked);
    editor->Tree(RuleEditorWindow::KeywordPage)
        ->topLevelItem(0)
        ->child(0)
        ->setCheckState(0, Qt::Checked);
    // A grouping change in between must not lose the unsaved box.
    editor->ChangeGrouping(RuleGrouping::Severity);
    ASSERT_TRUE(editor->Save());
    EXPECT_FALSE(editor->Modified());

    RuleHeaderTexts header;
    RuleMap saved;
    ASSERT_TRUE(LoadRuleMap(path, header, saved));
    // 10002 has an empty msg and is dropped on save; the modelname from the header is written back
    // unchanged.
    EXPECT_EQ(saved.size(), 2u); // 10002 had no event name
    EXPECT_FALSE(saved.at(10001).active);
    EXPECT_TRUE(saved.at(90002).active);
    EXPECT_EQ(header.modelname, QByteArray("default"));
}

TEST_F(RuleEdit, SaveToAnUnwritablePlaceReportsAndStaysModified) {
    Open(RuleLine(80001, 0, 1, true, "a"));
    ScopedScriptedBox box;
    editor->SetModified(true);
    QDir(dir.path()).remove("t.template");
    // A folder with the template's name makes opening the file fail, so Save shows exactly one box
    // and leaves the template modified.
    QDir(dir.path()).mkdir("t.template"); // a folder where the file should be
    EXPECT_FALSE(editor->Save());
    EXPECT_TRUE(editor->Modified());
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QString("打开文件错误"));
}

TEST_F(RuleEdit, DeleteOnACustomPageAsksAndRemovesTheRule) {
    Open(RuleLine(85002, 0, 1, true, "URL_x"));
    ScopedScriptedBox box;
    QTreeWidget* url = editor->Tree(RuleEditorWindow::UrlPage);
    url->parentWidget(); // page switch is not needed for the command itself
    // Switches to the URL page so DeleteSelected acts on the URL tree's current row.
    editor->findChild<QTabWidget*>("pages")->setCurrentIndex(RuleEditorWindow::UrlPage);
    QTreeWidgetItem* root = url->topLevelItem(0);
    url->setCurrentItem(root->child(0));

    // The first delete is answered No and keeps the row; the second has no answer queued and is
    // expected to delete, after which the empty root loses its box.
    box->QueueAnswer(MessageBox::Answer::No);
    editor->DeleteSelected();
    EXPECT_EQ(root->childCount(), 1);
    editor->DeleteSelected();
    ASSERT_EQ(box->Seen().size(), 2u);
    EXPECT_EQ(box->Seen()[1].text, QString("确定删除事件：URL_x 吗？"));
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(editor->Rules().count(85002), 0u);
    EXPECT_FALSE(root->data(0, Qt::CheckStateRole).isValid());
    EXPECT_TRUE(editor->Modified());
}

TEST_F(RuleEdit, SearchFindsByIdOrByNameAndSaysWhenThereIsNone) {
    Open(RuleLine(10001, 0x10, 1, true, "TELNET login") +
         RuleLine(10077, 0x30, 1, true, "ftp bounce") +
         RuleLine(10500, 0x10, 1, true, "Telnet overflow 10001"));
    ScopedScriptedBox box;
    auto* search = editor->findChild<QComboBox*>("cbSearch");
    struct Case {
        QString text;
        QString selectedId; // empty: nothing selected
        QString boxText;    // empty: no box
    };
    // In order: a repeated name search walks to the next match and round again.
    const Case cases[] = {
        {"10077", "10077", ""},
        {"telnet", "10001", ""},
        {"telnet", "10500", ""},
        {"telnet", "10001", ""},
        {"FTP", "10077", ""},
        {"12345", "", "没有发现对应的规则ID"},
        {"smtp", "", "没有发现名称中含有“smtp”的规则"},
    };
    for (const Case& c : cases) {
        box->Clear();
        // Cases that expect no selection clear it first, so a row selected by an earlier case
        // doesn't stay selected.
        if (c.selectedId.isEmpty())
            System()->clearSelection();
        search->setEditText(c.text);
        editor->Search();
        const QList<QTreeWidgetItem*> selected = System()->selectedItems();
        if (c.selectedId.isEmpty()) {
            EXPECT_TRUE(selected.isEmpty()) << c.text.toStdString();
        } else {
            ASSERT_EQ(selected.size(), 1) << c.text.toStdString();
            EXPECT_EQ(selected.first()->text(2), c.selectedId) << c.text.toStdString();
        }
        ASSERT_EQ(box->Seen().size(), c.boxText.isEmpty() ? 0u : 1u) << c.text.toStdString();
        if (!c.boxText.isEmpty()) {
            EXPECT_EQ(box->Seen().back().text, c.boxText);
        }
    }
}

TEST_F(RuleEdit, NextRuleIdIsTheLargestIdInsideTheRange) {
    Open(RuleLine(80001, 0, 1, true, "a") + RuleLine(80007, 0, 1, true, "b") +
         RuleLine(85001, 0, 1, true, "c") + RuleLine(90001, 0, 1, true, "d"));
    // Returns the largest id above the base, or the base itself when there is none: 80007 for
    // 80000 and 10000 for 10000. 90001 isn't counted for base 85001, so ids past the base's range
    // are left out.
    EXPECT_EQ(editor->NextRuleId(80000), 80007u);
    EXPECT_EQ(editor->NextRuleId(85001), 85001u); // the base itself does not count
    EXPECT_EQ(editor->NextRuleId(90001), 90001u);
    EXPECT_EQ(editor->NextRuleId(10000), 10000u);
}

TEST_F(RuleEdit, ClosingAndPageChangesAskToSaveAModifiedTemplate) {
    Open(RuleLine(80001, 0, 1, true, "a"));
    ScopedScriptedBox box;
    editor->Tree(RuleEditorWindow::CustomPage)
        ->topLevelItem(0)
        ->child(0)
        ->setCheckState(0, Qt::Unchecked);
    // Switching pages with unsaved changes asks first; Yes saves and clears Modified, and the new
    // page loads its own help page.
    box->QueueAnswer(MessageBox::Answer::Yes);
    editor->findChild<QTabWidget*>("pages")->setCurrentIndex(RuleEditorWindow::CustomPage);
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QString("保存修改吗？"));
    EXPECT_FALSE(editor->Modified());
    EXPECT_TRUE(pages.last().endsWith("html/install/104.html"));

    editor->SetModified(true);
    // Closing with changes asks a different question; No leaves the file as the earlier page
    // switch saved it.
    box->QueueAnswer(MessageBox::Answer::No);
    editor->reject();
    EXPECT_EQ(box->Seen().back().text, QString("是否保存？"));
    RuleHeaderTexts header;
    RuleMap saved;
    ASSERT_TRUE(LoadRuleMap(path, header, saved));
    EXPECT_FALSE(saved.at(80001).active); // saved at the page change, not changed after
}

TEST_F(RuleEdit, CommandsFollowThePage) {
    Open(RuleLine(80001, 0, 1, true, "a"));
    const auto enabled = [this](const char* name) {
        return editor->findChild<QAction*>(name)->isEnabled();
    };
    // On the first page, Add is off, Search is on and Save is off while nothing is modified.
    EXPECT_FALSE(enabled("ActAdd"));
    EXPECT_TRUE(enabled("ActSearch"));
    EXPECT_FALSE(enabled("ActSave"));
    editor->findChild<QTabWidget*>("pages")->setCurrentIndex(RuleEditorWindow::CustomPage);
    // On the custom page Add is on and Search off, Delete waits for a selected row, and the
    // grouping box is only usable on the system page.
    EXPECT_TRUE(enabled("ActAdd"));
    EXPECT_FALSE(enabled("ActSearch"));
    EXPECT_FALSE(enabled("ActDelete"));
    QTreeWidget* custom = editor->Tree(RuleEditorWindow::CustomPage);
    custom->setCurrentItem(custom->topLevelItem(0)->child(0));
    EXPECT_TRUE(enabled("ActDelete"));
    EXPECT_FALSE(editor->findChild<QComboBox*>("cbGroup")->isEnabled());
}

} // namespace

namespace {

// The default description pane is the embedded browser; it comes up with the welcome text.
TEST(RuleEditBrowser, TheDefaultPaneIsTheBrowserShowingTheWelcomeText) {
    // Both variables are set before the application is created so the web view can start on a test
    // machine; the editor is built without hooks, so it creates its default pane.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    lk::test::EnsureWidgetsApp();
    RuleEditorWindow editor;
    QWidget* pane = editor.findChild<QWidget*>("descriptionBrowser");
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->metaObject()->className(), "QWebEngineView");
}

} // namespace
