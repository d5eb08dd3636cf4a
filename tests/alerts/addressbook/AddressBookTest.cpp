/*
 * Checks the address book on its own and through its node dialog: lookup by address and by id, the
 * UTF-16 file it writes, how Load orders and keeps nodes, name truncation, and the order in which
 * node input is refused. Books are built in memory with test::Node or read from bytes made by
 * test::Utf16File, so each case states its whole input. The dialog test drives the real widgets by
 * object name while a scripted message box records each notice instead of showing it.
 */
#include "alerts/AddressBook.h"
#include "AddressBookTestSupport.h"
#include "alerts/AddressNodeDialog.h"
#include "shell/WidgetTestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Host;
using test::Node;

// Registered during static initialisation so the widgets application exists before any test runs;
// gtest takes ownership of the environment, and the pointer is kept only so the call is made.
const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

TEST(AddressBookTest, FindByAddressTakesTheFirstNodeInListOrder) {
    AddressBook book;
    book.Append(Node(1, 0, QStringLiteral("A"), "10.0.0.0", "10.255.255.255"));
    book.Append(Node(2, 1, QStringLiteral("B"), "10.1.0.0", "10.1.255.255"));
    AddressNode c = Node(3, 1, QStringLiteral("C"), "192.168.0.0", "192.168.0.255");
    c.ranges.append({Host("172.16.0.1"), Host("172.16.0.1")});
    book.Append(c);
    struct Case {
        const char* address;
        const char* found; // nullptr: none
    };
    const Case cases[] = {
        {"10.1.2.3", "A"},     {"10.0.0.0", "A"},          {"10.255.255.255", "A"},
        {"11.0.0.0", nullptr}, {"9.255.255.255", nullptr}, {"192.168.0.255", "C"},
        {"172.16.0.1", "C"},   {"172.16.0.2", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        AddressNode node;
        const bool found = book.FindByAddress(Host(k.address), node);
        EXPECT_EQ(found, k.found != nullptr);
        // AddressBookName gives the found node's name, or an empty QString when no node covers the
        // address.
        EXPECT_EQ(book.AddressBookName(Host(k.address)),
                  k.found ? QString::fromLatin1(k.found) : QString());
        if (found) {
            EXPECT_EQ(node.name, QString::fromLatin1(k.found));
        }
    }
    AddressNode byId;
    EXPECT_TRUE(book.FindById(2, byId));
    EXPECT_EQ(byId.name, QStringLiteral("B"));
    // An id that no node has reports false.
    EXPECT_FALSE(book.FindById(9, byId));
}

TEST(AddressBookTest, FileBytesAreUtf16WithEscapedTexts) {
    AddressBook book;
    book.Append(
        Node(1, 0, QStringLiteral("总部\"&<>"), "10.0.0.0", "10.0.0.255", QStringLiteral("a<b")));
    AddressNode bare;
    bare.id = 2;
    bare.upperid = 1;
    bare.name = QStringLiteral("x");
    book.Append(bare); // no range: written as 0.0.0.0-0.0.0.0
    // Attributes follow in the order id, name, upperid, net, ltd; every line ends in CR LF except
    // the last, and quote, ampersand and both angle brackets are escaped in name and ltd alike.
    const QString text =
        QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                       "<node id=\"1\" name=\"总部&quot;&amp;&lt;&gt;\" upperid=\"0\" "
                       "net=\"10.0.0.0-10.0.0.255\" ltd=\"a&lt;b\" />\r\n"
                       "<node id=\"2\" name=\"x\" upperid=\"1\" net=\"0.0.0.0-0.0.0.0\" ltd=\"\" "
                       "/>\r\n</root>");
    const QByteArray bytes = book.Bytes();
    EXPECT_EQ(bytes, test::Utf16File(text));
    // Little-endian with a byte-order mark: FF FE, then '<' as 3C 00 and '?' as 3F 00.
    EXPECT_EQ(bytes.left(6), QByteArray("\xFF\xFE<\0?\0", 6));
    // "总" is U+603B: little-endian 3B 60.
    EXPECT_TRUE(bytes.contains(QByteArray("\x3B\x60", 2)));
}

TEST(AddressBookTest, LoadSortsByUpperIdOnlyAfterACleanRead) {
    // Element and attribute names match without regard to case, as the second node's NODE, ID,
    // Name, UPPERID, Net and LTD show; in file order the upperids run 2, 0, 1.
    const QString nodes = QStringLiteral(
        "<node id=\"3\" name=\"c\" upperid=\"2\" net=\"10.0.0.3-10.0.0.3\" />"
        "<NODE ID=\"1\" Name=\"a\" UPPERID=\"0\" Net=\"10.0.0.1-10.0.0.9\" LTD=\"here\" />"
        "<node id=\"2\" name=\"b\" upperid=\"1\" net=\"10.0.0.2\" />");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opxinfo.xml"));
    test::WriteAll(path,
                   test::Utf16File(QStringLiteral("<root>") + nodes + QStringLiteral("</root>")));
    AddressBook book;
    book.SetFile(path);
    // A clean read sorts by upperid: 0, 1, 2 gives the ids 1, 2, 3.
    ASSERT_TRUE(book.Load());
    QList<quint32> ids;
    for (const AddressNode& n : book.Nodes())
        ids.append(n.id);
    EXPECT_EQ(ids, (QList<quint32>{1, 2, 3}));
    // LTD fills location.
    EXPECT_EQ(book.Nodes()[0].location, QStringLiteral("here"));
    EXPECT_EQ(book.Nodes()[0].flag, 1);
    // A value without a minus sign is one address.
    EXPECT_EQ(book.Nodes()[1].ranges, (QList<AddressRange>{{Host("10.0.0.2"), Host("10.0.0.2")}}));

    // The trailing '<' leaves the document unfinished, so Load reports false but keeps the nodes
    // read so far, unsorted, in file order 3, 1, 2.
    test::WriteAll(path, test::Utf16File(QStringLiteral("<root>") + nodes + QStringLiteral("<")));
    book.SetFile(path);
    EXPECT_FALSE(book.Load());
    ids.clear();
    for (const AddressNode& n : book.Nodes())
        ids.append(n.id);
    EXPECT_EQ(ids, (QList<quint32>{3, 1, 2}));

    // A missing file also reports false and empties the book, dropping the three nodes read
    // before.
    book.SetFile(dir.filePath(QStringLiteral("missing.xml")));
    EXPECT_FALSE(book.Load());
    EXPECT_TRUE(book.IsEmpty());
}

TEST(AddressBookTest, LongNamesKeep63CharactersWithoutSplittingAPair) {
    const QString pair = QStringLiteral("\U0001F600");
    // 62 'n' put the surrogate pair at units 62 and 63, so a cut at 63 units would keep only its
    // high half; the reader drops the whole pair and keeps 62 units.
    const QString name = QString(62, QLatin1Char('n')) + pair + QStringLiteral("tail");
    AddressBook book;
    // Read takes file bytes directly, without a path.
    ASSERT_TRUE(book.Read(test::Utf16File(QStringLiteral("<root><node id=\"1\" name=\"") + name +
                                          QStringLiteral("\"/></root>"))));
    EXPECT_EQ(book.Nodes()[0].name, QString(62, QLatin1Char('n')));
}

TEST(NodeInputTest, ChecksInTheirOrder) {
    using Field = NodeInputCheck::Field;
    const QStringList tree{QStringLiteral("top"), QStringLiteral("lan"), QStringLiteral("dmz")};
    struct Case {
        const char* label;
        QString name;
        const char* start;
        const char* end;
        QStringList tree;
        // The name of the node being edited: one tree entry with that name is exempt, so with two
        // "lan" entries the other one still counts as a duplicate.
        std::optional<QString> selected;
        QString message;
        // Which input takes focus: Name for name faults, Start for the range, None for a duplicate
        // or a pass.
        Field focus;
    };
    // The first three cases also carry a reversed range and, in two of them, a clashing name, so
    // the message shows which check runs first: empty name, leading digit, duplicate, then range.
    const Case cases[] = {
        {"empty name before everything", "", "10.0.0.9", "10.0.0.1", tree, std::nullopt,
         "名称不能为空", Field::Name},
        {"leading digit before the duplicate",
         "1abc",
         "10.0.0.9",
         "10.0.0.1",
         {"1abc"},
         std::nullopt,
         "名称第一个字符不能为数字",
         Field::Name},
        {"duplicate before the range", "lan", "10.0.0.9", "10.0.0.1", tree, QStringLiteral("dmz"),
         "已经存在相同节点", Field::None},
        {"editing a node keeps its own name", "lan", "10.0.0.1", "10.0.0.1", tree,
         QStringLiteral("lan"), "", Field::None},
        {"two of the name exist",
         "lan",
         "10.0.0.1",
         "10.0.0.2",
         {"lan", "lan"},
         QStringLiteral("lan"),
         "已经存在相同节点",
         Field::None},
        {"empty tree: no duplicate check",
         "lan",
         "10.0.0.1",
         "10.0.0.2",
         {},
         std::nullopt,
         "",
         Field::None},
        {"end below start", "web", "10.0.0.9", "10.0.0.1", tree, std::nullopt,
         "起始IP应该小于结束IP", Field::Start},
        {"compared in host order", "web", "10.0.1.0", "10.0.0.255", tree, std::nullopt,
         "起始IP应该小于结束IP", Field::Start},
        {"equal ends pass", "web", "10.0.0.1", "10.0.0.1", tree, std::nullopt, "", Field::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const NodeInputCheck check =
            CheckNodeInput(c.name, Host(c.start), Host(c.end), c.tree, c.selected);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
    }
}

TEST(NodeInputTest, DialogRefusesWithAnInformationBoxAndAcceptsAValidNode) {
    // Records each message box's text, caption and buttons instead of showing it, and answers with
    // whatever was queued.
    test::ScopedScriptedBox box;
    AddressNode old = Node(4, 1, QStringLiteral("old"), "1.1.1.1", "1.1.1.1", "there");
    // Editing "old": the tree holds only its own name, and passing it as the selected name keeps
    // it from counting as a duplicate.
    AddressNodeDialog dialog(old, {QStringLiteral("old")}, QStringLiteral("old"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    auto* start = dialog.findChild<QLineEdit*>(QStringLiteral("startEdit"));
    auto* end = dialog.findChild<QLineEdit*>(QStringLiteral("endEdit"));
    auto* location = dialog.findChild<QPlainTextEdit*>(QStringLiteral("locationEdit"));
    ASSERT_TRUE(name && start && end && location);
    // The name edit limits input to 15 characters.
    EXPECT_EQ(name->maxLength(), 15);

    name->setText(QStringLiteral("1st"));
    // accept() runs the input checks; on failure it shows the notice and the dialog stays
    // rejected.
    dialog.accept();
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QStringLiteral("名称第一个字符不能为数字"));
    EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    name->setText(QStringLiteral("web"));
    start->setText(QStringLiteral("10.0.0.1"));
    end->setText(QStringLiteral("10.0.0.20"));
    // 200 characters of location come back as 128; the old node's id 4 is kept and the range is
    // taken from the start and end edits.
    location->setPlainText(QString(200, QLatin1Char('L')));
    dialog.accept();
    EXPECT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Node().name, QStringLiteral("web"));
    EXPECT_EQ(dialog.Node().id, 4u);
    EXPECT_EQ(dialog.Node().location, QString(128, QLatin1Char('L')));
    EXPECT_EQ(dialog.Node().ranges, (QList<AddressRange>{{Host("10.0.0.1"), Host("10.0.0.20")}}));
}

} // namespace
} // namespace lk
