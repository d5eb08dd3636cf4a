/*
 * Tests the template list file, name checks and paths, template creation and recognition, name
 * collisions, and the DomParser wrapper that reads and writes these XML files. Files are built in
 * temporary folders with the shared UTF-16 helpers and compared byte for byte, so a change to
 * encoding, line ends or attribute layout shows up here. The DOM tests also cover parse errors,
 * the encoding used when saving, and document type entities.
 */
#include "rules/files/TemplateList.h"
#include "RuleTestSupport.h"
#include "public/DomParser.h"
#include "rules/files/RuleMapFile.h"
#include "rules/files/TemplateFile.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lk;
using lk::test::ReadAll;
using lk::test::Utf16File;

namespace {

// Each template becomes an element named after it, non-ASCII names included, with the system flag
// in sysuse. Reading the file back gives the same entries in the same order.
TEST(TemplateList, WritesTheListFileByteForByteAndReadsItBack) {
    QTemporaryDir dir;
    const QList<TemplateEntry> entries{{"default", 1}, {"网络A", 0}};
    const QString path = dir.filePath("alltemplate.xml");
    ASSERT_TRUE(WriteTemplateList(path, entries));
    EXPECT_EQ(ReadAll(path), Utf16File("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                                       "<default sysuse=\"1\" />\r\n"
                                       "<网络A sysuse=\"0\" />\r\n</root>"));
    EXPECT_EQ(ReadTemplateList(path), entries);
}

// Only the first attribute's value counts, so kind="1" wins over sysuse="0". An element with no
// attribute reads as 0, an upper-case ROOT is accepted, and a missing file gives an empty list.
TEST(TemplateList, ReadingTakesTheFirstAttributeWhateverItsName) {
    QTemporaryDir dir;
    const QString path = lk::test::Put(
        dir.filePath("l.xml"),
        Utf16File(
            "<?xml version='1.0' encoding='UTF-16'?>\r\n<ROOT>\r\n<a kind=\"1\" sysuse=\"0\"/>"
            "<b/>\r\n</ROOT>"));
    EXPECT_EQ(ReadTemplateList(path), (QList<TemplateEntry>{{"a", 1}, {"b", 0}}));
    EXPECT_TRUE(ReadTemplateList(dir.filePath("missing.xml")).isEmpty());
}

// Checks run in this order: empty, leading digit, then forbidden characters. nullopt means the
// name is accepted, Chinese names included.
TEST(TemplateList, NameChecksOfTheNameDialog) {
    struct Case {
        QString name;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"", "模版名称不能为空"},
        {"9lives", "模版名称第一个字符不能为数字"},
        {"a.b", "不能包括特殊字符 [.]"},
        {"a/..\\b", "不能包括特殊字符 [/]"}, // the first in the fixed order, not in the name
        {"x?<", "不能包括特殊字符 [<]"},
        {"two words", "不能包括特殊字符 [ ]"}, // would break the list file
        {"R&D", "不能包括特殊字符 [&]"},
        {"web_2", std::nullopt},
        {"网络模版", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateNameError(c.name), c.error) << c.name.toStdString();
}

// A valid name maps to <app>/template/<name>.template. Empty and dot names, either kind of slash,
// and an embedded NUL get no path at all.
TEST(TemplateList, NoNameLeavesTheTemplateFolder) {
    const QString app = "/opt/ids";
    EXPECT_EQ(TemplateFilePath(app, "web"),
              std::optional<QString>("/opt/ids/template/web.template"));
    for (const QString& name :
         QStringList{"", ".", "..", "../etc/x", "..\\..\\x", "a/b", QString("a") + QChar(0)})
        EXPECT_EQ(TemplateFilePath(app, name), std::nullopt) << name.toStdString();
}

// CreateTemplate fails until the system template exists. The copy keeps the rules and rulever and
// uses the new name as modelname. It writes the given time as lastupdate, with month, day and hour
// unpadded ("2026-2-3 4:05:06").
TEST(TemplateList, CreateTemplateCopiesTheSystemTemplateUnderTheNewName) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("template");
    EXPECT_FALSE(CreateTemplate(dir.path(), "web"));
    lk::test::Put(DefaultTemplatePath(dir.path()),
                  lk::test::TemplateWithRules("<rule id=\"10001\" action=\"1\" active=\"1\" "
                                              "group=\"3\" text=\"t\" msg=\"m\" />\r\n",
                                              "7.7", "default"));
    ASSERT_TRUE(CreateTemplate(dir.path(), "web", QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))));
    const QString created = *TemplateFilePath(dir.path(), "web");
    RuleFileHeader header;
    RuleCommentMap rules;
    ASSERT_TRUE(TemplateFile().ReadRuleHeader(created, header));
    ASSERT_TRUE(TemplateFile().ReadRuleComments(created, rules));
    EXPECT_EQ(std::tuple(header.rulever, header.lastupdate, header.modelname),
              std::tuple(QString("7.7"), QString("2026-2-3 4:05:06"), QString("web")));
    EXPECT_EQ(rules.size(), 1u);
    EXPECT_TRUE(IsTemplateFile(created));
    EXPECT_EQ(TemplateModelName(created), QString("web"));
    EXPECT_FALSE(IsTemplateFile(DefaultTemplatePath(dir.path()) + ".none"));
}

// The marker must be UTF-16 within the first 2048 bytes. In "far" it starts after 2 + 1030 × 2 =
// 2062 bytes, and in "narrow" it is 8-bit text.
TEST(TemplateList, IsTemplateFileNeedsTheMarkerInTheFirst2048Bytes) {
    QTemporaryDir dir;
    const QString near = lk::test::Put(dir.filePath("near"), Utf16File("<modelname value=\"x\"/>"));
    const QString far = lk::test::Put(dir.filePath("far"),
                                      Utf16File(QString(1030, u' ') + "<modelname value=\"x\"/>"));
    const QString narrow = lk::test::Put(dir.filePath("narrow"), "<modelname value=\"x\"/>");
    EXPECT_TRUE(IsTemplateFile(near));
    EXPECT_FALSE(IsTemplateFile(far));
    EXPECT_FALSE(IsTemplateFile(narrow));
}

// A name is taken by an exact, case-sensitive list match or by a file of that name in the temp
// folder, which NameTaken creates. If that folder cannot be made, here because the installation
// path is a file, every name is taken.
TEST(TemplateList, NameTakenByACellOrAFileInTheTempFolder) {
    QTemporaryDir dir;
    const QList<TemplateEntry> entries{{"default", 1}};
    EXPECT_TRUE(NameTaken(entries, dir.path(), "default"));
    EXPECT_FALSE(NameTaken(entries, dir.path(), "Default")); // exact names only
    EXPECT_TRUE(QDir(dir.filePath("temp")).exists());        // made on the way
    lk::test::Put(dir.filePath("temp/busy"), "x");
    EXPECT_TRUE(NameTaken(entries, dir.path(), "busy"));
    lk::test::Put(dir.filePath("blocked"), "x");
    EXPECT_TRUE(NameTaken(entries, dir.filePath("blocked"), "any")); // \temp cannot be made
}

// --- DOM wrapper ---

TEST(DomParser, ParsesABufferAndReportsErrorsWithTheirPosition) {
    DomParser dom;
    dom.Initialize();
    dom.SetBuffer("<?xml version='1.0' encoding='utf-8'?>\n<audit><user name='a' locked='false'/>"
                  "<user name='b'/></audit>");
    dom.Parse();
    // Element lookup ignores case: "USER" finds the <user> elements.
    const QList<DomNode> users = dom.Root().ChildElements("USER");
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].Attribute("name"), std::optional<QString>("a"));
    EXPECT_EQ(users[1].Attribute("locked"), std::nullopt);

    dom.SetBuffer("<audit>\n  <user name='a'>\n</audit>");
    try {
        dom.Parse();
        ADD_FAILURE() << "no error";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_GT(e.Column(), 0);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

// Saving writes a lower-case encoding in the declaration and drops the whitespace before the root.
// UTF-16 and UTF-8 documents are saved in their own encoding, and a document without a declaration
// gets an ascii one. Each output is parsed again.
TEST(DomParser, SavesInTheDocumentsEncoding) {
    QTemporaryDir dir;
    struct Case {
        QByteArray source;
        QByteArray expected;
    };
    const Case cases[] = {
        {Utf16File("<?xml version='1.0' encoding='UTF-16'?>\r\n<a x=\"1\"/>"),
         Utf16File("<?xml version='1.0' encoding='utf-16'?><a locked=\"true\" x=\"1\"/>")},
        {"<?xml version='1.0' encoding='UTF-8'?><a x=\"\xe4\xb8\xad\"/>",
         "<?xml version='1.0' encoding='utf-8'?><a locked=\"true\" x=\"\xe4\xb8\xad\"/>"},
        {"<a x=\"1\"/>", "<?xml version='1.0' encoding='ascii'?><a locked=\"true\" x=\"1\"/>"},
    };
    for (const Case& c : cases) {
        DomParser dom;
        dom.Initialize();
        dom.SetFile(lk::test::Put(dir.filePath("in.xml"), c.source));
        dom.Parse();
        DomNode root = dom.Root();
        ASSERT_TRUE(root.SetAttribute("locked", "true"));
        const QString out = dir.filePath("out.xml");
        dom.Save(out);
        EXPECT_EQ(ReadAll(out), c.expected) << c.source.toStdString();
        // What was saved parses again.
        dom.SetFile(out);
        dom.Parse();
        EXPECT_EQ(dom.Root().Attribute("locked"), std::optional<QString>("true"));
    }
}

// An unreadable file throws instead of giving an empty document, and Root stays null.
TEST(DomParser, AMissingFileIsAParseError) {
    DomParser dom;
    dom.Initialize();
    dom.SetFile("/nonexistent/audit.xml");
    EXPECT_THROW(dom.Parse(), XmlError);
    EXPECT_TRUE(dom.Root().IsNull());
}

} // namespace

namespace {

// e1 to e9 each repeat the entity before them ten times, starting from the 10-character e0, so e9
// would expand to 10^10 characters. The second document reads a local file through a SYSTEM
// entity. Either document may be refused. If it parses, the saved bytes must not contain the
// file's text.
TEST(DomParser, ExternalEntitiesAreNotReadAndExpansionIsBounded) {
    QTemporaryDir dir;
    const QString secret = lk::test::Put(dir.filePath("secret.txt"), "SECRET");
    QByteArray bomb = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i)
        bomb += QString("<!ENTITY e%1 \"&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;\">")
                    .arg(i)
                    .arg(i - 1)
                    .toLatin1();
    bomb += "]><a>&e9;</a>";
    const QByteArray external = "<!DOCTYPE a [<!ENTITY s SYSTEM \"" +
                                QUrl::fromLocalFile(secret).toEncoded() + "\">]><a x='1'>&s;</a>";
    for (const QByteArray& document : {bomb, external}) {
        DomParser dom;
        dom.Initialize();
        dom.SetBuffer(document);
        try {
            dom.Parse();
            EXPECT_FALSE(dom.SavedBytes().contains("SECRET"));
        } catch (const XmlError&) {
            // refused: as good as not read
        }
    }
}

} // namespace
