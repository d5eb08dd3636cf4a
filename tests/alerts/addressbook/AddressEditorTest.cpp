/*
 * Drives the address book editor through its actions by object name, with the node dialog and the
 * file choosers replaced by scripted lambdas and message boxes answered from a queue. Each editor
 * works on a book whose file lies in a temporary folder. ShapeOf turns the tree into one line of
 * names and ids, so a whole tree is compared at once. The tests cover which actions are enabled,
 * id numbering, insert order, editing, how a book becomes a tree, export and import, and closing.
 */
#include "AddressBookTestSupport.h"
#include "alerts/AddressBookEditor.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Host;
using test::Node;

// "name(id)[children]" of a tree, depth first.
QString ShapeOf(const QTreeWidget* tree) {
    // std::function lets the lambda call itself; column 0 holds the name and column 3 the id, e.g.
    // "top(1)[dmz(3) lan(2)[srv(4)]]".
    std::function<QString(const QTreeWidgetItem*)> of = [&](const QTreeWidgetItem* item) {
        QString s = item->text(0) + QLatin1Char('(') + item->text(3) + QLatin1Char(')');
        if (item->childCount()) {
            s += QLatin1Char('[');
            for (int i = 0; i < item->childCount(); ++i)
                s += (i ? QStringLiteral(" ") : QString()) + of(item->child(i));
            s += QLatin1Char(']');
        }
        return s;
    };
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops.append(of(tree->topLevelItem(i)));
    return tops.join(QLatin1Char(' '));
}

// The editor over a book file in a temporary folder, with the node dialog and the file
// choosers scripted.
class AddressEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureWidgetsApp();
        ASSERT_TRUE(dir.isValid());
        // Each test's saves go to opxinfo.xml in its own temporary folder.
        book.SetFile(dir.filePath(QStringLiteral("opxinfo.xml")));
    }
    void Open() {
        AddressBookEditor::Seams seams;
        // Replaces the node dialog: it records the tree names and selected name it was given, then
        // fills the node from the next scripted input, or returns false, as a cancelled dialog
        // would, once the queue is empty.
        seams.inputNode = [this](QWidget*, AddressNode& node, const QStringList& names,
                                 const std::optional<QString>& selected) {
            treeNamesSeen = names;
            selectedSeen = selected;
            if (inputs.empty())
                return false;
            const AddressNode given = inputs.front();
            inputs.pop_front();
            // Only name, ranges and location are copied, so id and upperid stay as the editor set
            // them.
            node.name = given.name;
            node.ranges = given.ranges;
            node.location = given.location;
            return true;
        };
        // exportPath and importPath start empty, so a chooser returns an empty path until a test
        // sets one.
        seams.chooseExportFile = [this](QWidget*) { return exportPath; };
        seams.chooseImportFile = [this](QWidget*) {
            ++importChooserCalls;
            return importPath;
        };
        // Open may be called again to replace the editor over the same book.
        editor = std::make_unique<AddressBookEditor>(book, seams);
    }
    void Input(const char* name, const char* start = "10.0.0.1", const char* end = "10.0.0.9",
               const char* location = "") {
        // The 0 id and upperid are never copied into the editor's node.
        inputs.push_back(
            Node(0, 0, QString::fromUtf8(name), start, end, QString::fromUtf8(location)));
    }
    void Run(const char* action) { editor->Action(QString::fromLatin1(action))->trigger(); }
    bool Enabled(const char* action) {
        return editor->Action(QString::fromLatin1(action))->isEnabled();
    }
    QTreeWidgetItem* Find(const char* name) {
        const auto items = editor->Tree()->findItems(QString::fromUtf8(name),
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        // value(0) yields nullptr when nothing matches.
        return items.value(0);
    }
    void Select(const char* name) {
        // Clearing first leaves exactly one item selected, or none when the name is not found.
        editor->Tree()->clearSelection();
        if (QTreeWidgetItem* item = Find(name))
            item->setSelected(true);
    }
    QString Shape() { return ShapeOf(editor->Tree()); }
    // The four-node book: top, two children, one grandchild under "lan".
    void BuildFourNodes() {
        // Ids come out as 1 to 4 in the order of these inserts.
        Input("top", "10.0.0.0", "10.255.255.255", "HQ");
        Run("ActInsert");
        Select("top");
        Input("lan", "10.1.0.0", "10.1.255.255");
        Run("ActInsertChild");
        Select("top");
        Input("dmz", "10.2.0.0", "10.2.0.255");
        Run("ActInsertChild");
        Select("lan");
        Input("srv", "10.1.0.5", "10.1.0.5");
        Run("ActInsertChild");
    }

    QTemporaryDir dir;
    test::ScopedScriptedBox box;
    AddressBook book;
    std::deque<AddressNode> inputs;
    QStringList treeNamesSeen;
    std::optional<QString> selectedSeen;
    QString exportPath;
    QString importPath;
    int importChooserCalls = 0;
    std::unique_ptr<AddressBookEditor> editor;
};

TEST_F(AddressEditorTest, SavingATopNodeWithTwoChildrenAndAGrandchildWritesFourNodeLines) {
    Open();
    // An empty tree allows only a top-level insert; with nothing selected there is no parent, and
    // nothing has changed to save.
    EXPECT_TRUE(Enabled("ActInsert"));
    EXPECT_FALSE(Enabled("ActInsertChild"));
    EXPECT_FALSE(Enabled("ActSave"));
    BuildFourNodes();
    // Insert child puts the new node first under its parent.
    EXPECT_EQ(Shape(), QStringLiteral("top(1)[dmz(3) lan(2)[srv(4)]]"));
    EXPECT_TRUE(editor->Modified());
    EXPECT_TRUE(Enabled("ActSave"));

    // Saving writes the book file and clears the modified state, which disables Save again.
    Run("ActSave");
    EXPECT_FALSE(editor->Modified());
    EXPECT_FALSE(Enabled("ActSave"));
    const QString text = test::Utf16Text(test::ReadAll(book.File()));
    EXPECT_EQ(text.count(QStringLiteral("<node ")), 4);
    // Each node is one line ending in CR LF, with the parent's id as upperid and an empty ltd when
    // no location was given.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<node id=\"4\" name=\"srv\" upperid=\"2\" net=\"10.1.0.5-10.1.0.5\" ltd=\"\" />\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<node id=\"1\" name=\"top\" upperid=\"0\" "
                                             "net=\"10.0.0.0-10.255.255.255\" ltd=\"HQ\" />")));

    // Read back, the book gives the same tree.
    AddressBook again;
    again.SetFile(book.File());
    ASSERT_TRUE(again.Load());
    // An editor built from the book alone shows it unmodified.
    AddressBookEditor shown(again);
    EXPECT_EQ(ShapeOf(shown.Tree()), QStringLiteral("top(1)[dmz(3) lan(2)[srv(4)]]"));
    EXPECT_FALSE(shown.Modified());
}

TEST_F(AddressEditorTest, EnableRulesKeepOneTopNode) {
    Open();
    Input("top");
    Run("ActInsert");
    // Nothing selected or the top node selected: no second top node.
    editor->Tree()->clearSelection();
    // With a top node present, Insert stays disabled unless a node below the top is selected, so a
    // second top node cannot be added; Edit and Delete need a selection.
    EXPECT_FALSE(Enabled("ActInsert"));
    EXPECT_FALSE(Enabled("ActEdit"));
    EXPECT_FALSE(Enabled("ActDelete"));
    Select("top");
    EXPECT_FALSE(Enabled("ActInsert"));
    EXPECT_TRUE(Enabled("ActInsertChild"));
    EXPECT_TRUE(Enabled("ActEdit"));
    EXPECT_TRUE(Enabled("ActDelete"));
    Input("second");
    // Triggering a disabled QAction does nothing, so the dialog lambda is not called and the
    // scripted input stays queued.
    Run("ActInsert");
    EXPECT_EQ(Shape(), QStringLiteral("top(1)"));
    EXPECT_EQ(inputs.size(), 1u); // the dialog was not even opened
    inputs.clear();

    Input("a");
    Run("ActInsertChild");
    Select("a");
    EXPECT_TRUE(Enabled("ActInsert"));
    Input("b");
    Run("ActInsert"); // last on the selected node's level
    EXPECT_EQ(Shape(), QStringLiteral("top(1)[a(2) b(3)]"));
    // The dialog receives the selected node's name and the tree's names as they were before the
    // insert.
    EXPECT_EQ(selectedSeen, QStringLiteral("a"));
    EXPECT_EQ(treeNamesSeen, (QStringList{"top", "a"}));
    EXPECT_TRUE(Enabled("ActExport"));
    EXPECT_TRUE(Enabled("ActImport"));
    EXPECT_TRUE(Enabled("ActSelect"));
}

TEST_F(AddressEditorTest, IdsAreNeverGivenTwiceAndDeleteAsksFirst) {
    Open();
    Input("top");
    Run("ActInsert");
    Select("top");
    Input("a");
    Run("ActInsertChild");
    Select("a");
    // No keeps the node.
    box->QueueAnswer(MessageBox::Answer::No);
    Run("ActDelete");
    EXPECT_EQ(box->Seen().back().text, QStringLiteral("确定删除该节点及其所有子节点吗?"));
    EXPECT_EQ(box->Seen().back().caption, QStringLiteral("地址簿"));
    EXPECT_EQ(Shape(), QStringLiteral("top(1)[a(2)]"));
    // Saving between the two deletes shows ids are not reused even after the book was written: the
    // next child gets 3, not 2.
    Run("ActSave");
    Select("a");
    box->QueueAnswer(MessageBox::Answer::Yes);
    Run("ActDelete");
    EXPECT_EQ(Shape(), QStringLiteral("top(1)"));
    EXPECT_TRUE(editor->Modified());
    Select("top");
    Input("b");
    Run("ActInsertChild");
    EXPECT_EQ(Shape(), QStringLiteral("top(1)[b(3)]"));
}

TEST_F(AddressEditorTest, EditChangesTextRangeAndLocationButNotTheId) {
    // A node added before Open appears in the tree with its id 7.
    book.Append(Node(7, 0, QStringLiteral("top"), "10.0.0.0", "10.0.0.255", "old"));
    Open();
    Select("top");
    Input("main", "10.0.0.0", "10.0.1.255", "new");
    // Edit passes the node's current name as the selected one, so its own name is not a duplicate;
    // column 3 keeps the id while the range and location columns change.
    Run("ActEdit");
    QTreeWidgetItem* item = Find("main");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(1), QStringLiteral("10.0.0.0-10.0.1.255"));
    EXPECT_EQ(item->text(2), QStringLiteral("new"));
    EXPECT_EQ(item->text(3), QStringLiteral("7"));
    EXPECT_EQ(selectedSeen, QStringLiteral("top"));
    EXPECT_TRUE(editor->Modified());
}

// Two nodes have upperid 0 and the tree uses the later one, id 2, so "old top" is not shown; c
// precedes its parent in the list yet sits under it, children keep list order, and the
// self-parented "loop" is not shown.
TEST_F(AddressEditorTest, ShowingTakesTheLastTopNodeAndChildrenInListOrder) {
    book.Append(Node(1, 0, QStringLiteral("old top"), "1.0.0.0", "1.0.0.1"));
    book.Append(Node(3, 2, QStringLiteral("c"), "1.0.0.0", "1.0.0.1"));
    book.Append(Node(2, 0, QStringLiteral("top"), "1.0.0.0", "1.0.0.1"));
    book.Append(Node(4, 2, QStringLiteral("d"), "1.0.0.0", "1.0.0.1"));
    book.Append(Node(5, 3, QStringLiteral("e"), "1.0.0.0", "1.0.0.1"));
    book.Append(Node(6, 6, QStringLiteral("loop"), "1.0.0.0", "1.0.0.1"));
    Open();
    EXPECT_EQ(Shape(), QStringLiteral("top(2)[c(3)[e(5)] d(4)]"));
}

TEST_F(AddressEditorTest, ExportAndImportRoundTrip) {
    Open();
    BuildFourNodes();
    exportPath = dir.filePath(QStringLiteral("OPXInfo.xml"));
    // Export writes the chosen file and leaves the editor unmodified; its bytes equal the book's
    // own Bytes(), so the book holds the edited tree.
    Run("ActExport");
    EXPECT_FALSE(editor->Modified());
    const QByteArray exported = test::ReadAll(exportPath);
    EXPECT_EQ(exported, book.Bytes());
    const QString shape = Shape();
    editor.reset();

    // Pointed at other.xml, which does not exist, the book gives a new editor an empty tree.
    book.SetFile(dir.filePath(QStringLiteral("other.xml")));
    Open();
    EXPECT_EQ(Shape(), QString());
    importPath = exportPath;
    // Importing into an empty tree asks nothing, shows the exported tree as it was and leaves the
    // editor modified.
    Run("ActImport");
    EXPECT_EQ(Shape(), shape);
    EXPECT_TRUE(editor->Modified());
    EXPECT_TRUE(box->Seen().empty()); // an empty tree is not asked about

    // A tree with nodes asks first; no stops before the file is chosen.
    box->QueueAnswer(MessageBox::Answer::No);
    Run("ActImport");
    EXPECT_EQ(box->Seen().back().text, QStringLiteral("现有的对象内容将被清空，确定进行吗？"));
    // The chooser count stays at 1: the No answer stopped the second import before any file was
    // chosen.
    EXPECT_EQ(importChooserCalls, 1);
}

TEST_F(AddressEditorTest, ImportNotices) {
    Open();
    struct Case {
        QString file;
        QByteArray content; // empty: no file
        const char* notice;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("none.xml")), {}, "文件不存在"},
        {dir.filePath(QStringLiteral("empty.xml")), test::Utf16File(QStringLiteral("<root/>")),
         "文件内没有发现OPX信息"},
    };
    for (const Case& c : cases) {
        // Empty content writes no file, so none.xml stays missing.
        if (!c.content.isEmpty())
            test::WriteAll(c.file, c.content);
        importPath = c.file;
        box->Clear();
        Run("ActImport");
        ASSERT_EQ(box->Seen().size(), 1u);
        EXPECT_EQ(box->Seen()[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("地址簿"));
        // A refused import leaves the editor unmodified.
        EXPECT_FALSE(editor->Modified());
    }
}

TEST_F(AddressEditorTest, ClosingPicksTheSelectedNodeAndOffersToSave) {
    book.Append(Node(1, 0, QStringLiteral("top"), "10.0.0.0", "10.255.255.255"));
    book.Append(Node(2, 1, QStringLiteral("lan"), "10.1.0.0", "10.1.255.255"));
    Open();
    Select("lan");
    // Select with a node selected closes without any question and records that node as Picked.
    Run("ActSelect");
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_EQ(editor->Picked().id, 2u);
    EXPECT_EQ(editor->Picked().name, QStringLiteral("lan"));

    // A second editor on the same book; adding a child makes it modified.
    Open();
    Select("top");
    Input("web");
    Run("ActInsertChild");
    // No selection, so closing picks nothing and Picked stays a default node.
    editor->Tree()->clearSelection();
    box->QueueAnswer(MessageBox::Answer::Yes);
    // Closing a modified editor asks whether to save; Yes writes the book, now three nodes.
    editor->close();
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QStringLiteral("是否将修改存盘？"));
    EXPECT_EQ(editor->Picked(), AddressNode());
    EXPECT_EQ(test::Utf16Text(test::ReadAll(book.File())).count(QStringLiteral("<node ")), 3);
}

} // namespace
} // namespace lk
