/*
 * Tests the dialog that adds custom rules to the rule editor's three custom pages. The CustomAdd
 * fixture writes a template and loads it into a RuleEditorWindow whose description pane does
 * nothing. Add then selects a page, prepares a CustomRuleDialog on the editor with the test key,
 * runs a Typing on it and presses OK. The tests read the new rows from the page tree and the rules
 * from the editor, deciphering each text with the same key. They check ids, texts and fields,
 * refusals at the top of each id range, and survival across saving and reloading.
 */
#include "accounts/core/AuditKeys.h"
#include "public/Base64.h"
#include "public/DES.h"
#include "public/GbkText.h"
#include "rules/CustomRuleDialog.h"
#include "rules/RuleEditorWindow.h"
#include "rules/RuleTestSupport.h"
#include "rules/files/RuleMapFile.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lk;
using lk::test::ScopedScriptedBox;

namespace {

// The dialogs under test and Decipher share this key. The editor command test saves it as the
// installation's rule key.
const QByteArray kKey = "k3Y#8chr";

// A description pane that owns an empty widget and ignores every navigation.
class NoPane : public RuleDescriptionPane {
public:
    QWidget* Widget() override { return &widget_; }
    void Navigate(const QUrl&) override {}

private:
    QWidget widget_;
};

// The id is repeated in msg ("r84999"), so existing rules can be told apart after an add.
QString RuleLine(quint32 id) {
    return QString("<rule id=\"%1\" action=\"1\" active=\"1\" group=\"0\" text=\"t\" "
                   "msg=\"r%1\" />\r\n")
        .arg(id);
}

// A rule text is Base64 of DES-ECB ciphertext. The plaintext is cut at its first NUL byte. If
// there is none, indexOf gives -1 and left keeps everything.
QByteArray Decipher(const QByteArray& text) {
    const QByteArray plain = DES(kKey).DecryptEcb(Base64Decode(text));
    return plain.left(plain.indexOf('\0'));
}

// What the operator types on one page of the dialog.
using Typing = std::function<void(CustomRuleDialog&)>;

// A missing field fails with its object name. ASSERT only leaves this helper, so the rest of the
// typing still runs.
void Type(CustomRuleDialog& d, const char* box, const QString& text) {
    auto* edit = d.findChild<QLineEdit*>(box);
    ASSERT_NE(edit, nullptr) << box;
    edit->setText(text);
}

void SetPort(CustomRuleDialog& d, int port) {
    d.findChild<QSpinBox*>("seDstPort")->setValue(port);
}

// Checks every radio button whose label equals choice. If none matches, nothing changes.
void Choose(CustomRuleDialog& d, const QString& choice) {
    for (QRadioButton* b : d.findChildren<QRadioButton*>()) {
        if (b->text() == choice)
            b->setChecked(true);
    }
}

class CustomAdd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lk::test::EnsureWidgetsApp(); }

    // Each call rewrites t.template with the given rule lines and replaces the editor.
    void Open(const QString& rules = {}) {
        path = lk::test::Put(dir.filePath("t.template"), lk::test::TemplateWithRules(rules));
        editor = MakeEditor();
    }
    // dir is the installation folder, so an editor made after Save reads the saved file.
    std::unique_ptr<RuleEditorWindow> MakeEditor() const {
        RuleEditorHooks hooks;
        hooks.makePane = [](QWidget*) { return std::make_unique<NoPane>(); };
        auto e = std::make_unique<RuleEditorWindow>(nullptr, hooks);
        e->Load(dir.path(), path);
        return e;
    }

    // Types on the dialog of the editor's page and presses "确定", answering the question yes.
    void Add(int page, const Typing& typing) {
        editor->findChild<QTabWidget*>("pages")->setCurrentIndex(page);
        CustomRuleDialog dialog(*editor, kKey);
        // Prepare takes the page from the editor's tab and fails on the system tab. The
        // confirmation on OK gets yes unless a No was queued on box.
        ASSERT_TRUE(dialog.Prepare());
        typing(dialog);
        dialog.findChild<QPushButton*>("btnOK")->click();
    }

    // The ids of the rows under the single root of a page, top to bottom.
    QList<quint32> RowIds(int page) const {
        // Column 2 holds the rule id, and each page has a single root at index 0.
        QTreeWidgetItem* root = editor->Tree(RuleEditorWindow::Page(page))->topLevelItem(0);
        QList<quint32> ids;
        for (int i = 0; i < root->childCount(); ++i)
            ids << root->child(i)->text(2).toUInt();
        return ids;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<RuleEditorWindow> editor;
    ScopedScriptedBox box;
};

// Every Prepare follows the current tab: tab 0 adds nothing, and tabs 1 to 3 give dialog pages 0
// to 2.
TEST_F(CustomAdd, OpensThePageOfTheEditorsPage) {
    Open();
    auto* tabs = editor->findChild<QTabWidget*>("pages");
    CustomRuleDialog dialog(*editor, kKey);
    EXPECT_FALSE(dialog.Prepare()); // the system page adds nothing
    for (int page : {1, 2, 3}) {
        tabs->setCurrentIndex(page);
        ASSERT_TRUE(dialog.Prepare());
        EXPECT_EQ(dialog.CurrentPage(), page - 1);
    }
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnObject")->isEnabled());
}

// The object the operator picks in the address book fills the source address and mask; no
// pick leaves them as they were.
TEST_F(CustomAdd, PickedObjectFillsTheSourceAddress) {
    Open();
    std::optional<PickedRange> next;
    CustomRuleDialog dialog(*editor, kKey, [&next](QWidget*) { return next; });
    auto* address = dialog.findChild<QLineEdit*>("edSrcIP");
    auto* mask = dialog.findChild<QComboBox*>("cbSrcMask");
    const auto host = [](const char* dotted) {
        return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address();
    };
    struct Case {
        const char* start;
        const char* end;
        const char* address; // expected; nullptr: no pick
        const char* mask;
    };
    const Case cases[] = {
        {"10.1.2.3", "10.1.2.3", "10.1.2.3", "32"},
        {"10.1.2.0", "10.1.2.255", "10.1.2.0", "24"},
        {"10.1.2.9", "10.1.7.1", "10.1.0.0", "16"},
        {"10.200.0.0", "10.1.0.0", "10.0.0.0", "8"}, // ends given the wrong way round
        {"9.255.255.255", "10.0.0.0", "0.0.0.0", "0"},
        {nullptr, nullptr, "0.0.0.0", "0"},
    };
    for (const Case& c : cases) {
        next = c.start ? std::optional<PickedRange>(PickedRange{host(c.start), host(c.end)})
                       : std::nullopt;
        dialog.findChild<QPushButton*>("btnObject")->click();
        EXPECT_EQ(address->text(), QString::fromLatin1(c.address)) << (c.start ? c.start : "none");
        EXPECT_EQ(mask->currentText(), QString::fromLatin1(c.mask)) << (c.start ? c.start : "none");
    }
    EXPECT_EQ(dialog.CustomFields().sourceAddress, QStringLiteral("0.0.0.0"));
}

// group is not part of the parameters because every case expects the same value.
struct IdCase {
    const char* name;
    int page;
    Typing typing;
    QList<quint32> ids; // as listed, newest first
    QByteArray text;    // deciphered text of the newest rule
    QByteArray msg;
    quint32 action;
};

class NewRules : public CustomAdd, public ::testing::WithParamInterface<IdCase> {};

// On an empty template each page starts at its own base: 80001 for custom rules, 85002 for URLs
// and 90002 for keywords. CustomThreeRules yields 80001 to 80003, listed newest first. An add
// marks the editor modified and leaves the page root expanded and checked.
TEST_P(NewRules, GetTheFirstIdsOfTheirRangeOnAnEmptyTemplate) {
    const IdCase& c = GetParam();
    Open();
    Add(c.page, c.typing);
    ASSERT_EQ(RowIds(c.page), c.ids);
    const RuleEntry& rule = editor->Rules().at(c.ids.first());
    EXPECT_EQ(Decipher(rule.text), c.text);
    EXPECT_EQ(rule.msg, c.msg);
    EXPECT_EQ(rule.action, c.action);
    EXPECT_EQ(rule.group, 0x5F0043Du);
    EXPECT_TRUE(rule.active);
    EXPECT_EQ(editor->Rules().size(), size_t(c.ids.size()));
    EXPECT_TRUE(editor->Modified());
    QTreeWidgetItem* root = editor->Tree(RuleEditorWindow::Page(c.page))->topLevelItem(0);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->checkState(0), Qt::Checked);
}

// msg joins the event name and signature with "_", so "probe" with no signature gives "probe_".
// URL and keyword rules start with "URL_".
INSTANTIATE_TEST_SUITE_P(
    Pages, NewRules,
    ::testing::Values(
        IdCase{"Custom",
               1,
               [](CustomRuleDialog& d) { Type(d, "edEventName", "probe"); },
               {80001},
               "alert tcp any any > any any  (msg:\"Custom\";)",
               "probe_",
               0x20001},
        IdCase{"CustomThreeRules",
               1,
               [](CustomRuleDialog& d) {
                   Type(d, "edEventName", "web");
                   Type(d, "edSignature", "GET");
                   SetPort(d, 80);
               },
               {80003, 80002, 80001},
               "alert tcp any any > any 80  (msg:\"Custom\"; content: \"R0VU\", nocase; )",
               "web_GET",
               0x20001},
        IdCase{"Url",
               2,
               [](CustomRuleDialog& d) { Type(d, "edURL", "bad.example"); },
               {85002},
               "alert tcp any  any <> any 80 (msg:\"Custom\"; content: \"bad.example\", nocase; )",
               "URL_bad.example",
               0x30005},
        IdCase{
            "KeywordAnyProtocol",
            3,
            [](CustomRuleDialog& d) {
                Type(d, "edKeyword", "secret");
                Choose(d, QStringLiteral("所有协议"));
            },
            {90002},
            "alert tcp any/32  any <> any/32 any (msg:\"Custom\"; content: \"secret\", nocase; )",
            "URL_secret",
            0x30005}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    QList<quint32> existing;
    int page;
    Typing typing;
};

class TopOfRange : public CustomAdd, public ::testing::WithParamInterface<RefusalCase> {};

// Past the top of a range a new rule would replace another one or land in the next range.
TEST_P(TopOfRange, RefusesToAdd) {
    const RefusalCase& c = GetParam();
    QString lines;
    for (quint32 id : c.existing)
        lines += RuleLine(id);
    Open(lines);
    // Copied before the add, so sizes and each existing msg prove that nothing was replaced.
    const RuleMap before = editor->Rules();
    Add(c.page, c.typing);
    EXPECT_EQ(editor->Rules().size(), before.size());
    for (quint32 id : c.existing)
        EXPECT_EQ(editor->Rules().at(id).msg, before.at(id).msg) << id;
    EXPECT_FALSE(editor->Modified());
    ASSERT_EQ(box->Seen().size(), 2u); // the question, then the refusal
    EXPECT_EQ(box->Seen()[1].caption, QStringLiteral("信息"));
    EXPECT_TRUE(box->Seen()[1].text.contains(QStringLiteral("已用完")))
        << box->Seen()[1].text.toStdString();
}

// kCustomThree also types a signature and port, which per CustomThreeRules adds three rules.
const Typing kCustomOne = [](CustomRuleDialog& d) { Type(d, "edEventName", "x"); };
const Typing kCustomThree = [](CustomRuleDialog& d) {
    Type(d, "edEventName", "x");
    Type(d, "edSignature", "GET");
    SetPort(d, 25);
};
const Typing kUrl = [](CustomRuleDialog& d) { Type(d, "edURL", "u"); };
const Typing kKeyword = [](CustomRuleDialog& d) { Type(d, "edKeyword", "k"); };

// Together with the next test these show that a custom rule may take 85000 but nothing above it.
// With 84998 used, three rules would need 84999 to 85001. The URL and keyword pages refuse once
// 90000 and 95000 are used.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TopOfRange,
    ::testing::Values(RefusalCase{"CustomWouldReplace85000", {84999, 85000}, 1, kCustomOne},
                      RefusalCase{"CustomThreeWouldSpill", {84998}, 1, kCustomThree},
                      RefusalCase{"UrlAt90000", {90000}, 2, kUrl},
                      RefusalCase{"KeywordAt95000", {95000}, 3, kKeyword}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomAdd, TakesTheLastIdOfTheRangeWhileItIsFree) {
    Open(RuleLine(84999));
    Add(1, kCustomOne);
    EXPECT_EQ(RowIds(1), (QList<quint32>{85000, 84999}));
}

// A required field is checked only after the confirmation, so the empty-field message comes
// second. Only the URL page uses the exclamation icon. A queued No stops the add before anything
// changes.
TEST_F(CustomAdd, MissingTextOrNoAnswerAddsNothing) {
    Open();
    const struct {
        int page;
        QString text;
        MessageBox::Icon icon;
    } cases[] = {{1, QStringLiteral("事件名称不能为空"), MessageBox::Icon::Information},
                 {2, QStringLiteral("URL不能为空"), MessageBox::Icon::Exclamation},
                 {3, QStringLiteral("关键字不能为空"), MessageBox::Icon::Information}};
    for (const auto& c : cases) {
        box->Clear();
        Add(c.page, [](CustomRuleDialog&) {});
        ASSERT_EQ(box->Seen().size(), 2u) << c.page;
        EXPECT_EQ(box->Seen()[0].text, QStringLiteral("确定录入吗？"));
        EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("入侵侦测系统"));
        EXPECT_EQ(box->Seen()[1].text, c.text);
        EXPECT_EQ(box->Seen()[1].caption, QStringLiteral("信息"));
        EXPECT_EQ(box->Seen()[1].icon, c.icon);
    }
    box->QueueAnswer(MessageBox::Answer::No);
    Add(2, kUrl);
    EXPECT_TRUE(editor->Rules().empty());
    EXPECT_FALSE(editor->Modified());
}

// The new rule takes the id above 80005. After saving and reloading, msg is stored as GBK bytes,
// and a destination without a mask is written as /32.
TEST_F(CustomAdd, AddedRuleIsShownAndSurvivesSavingAndReloading) {
    Open(RuleLine(80005));
    Add(1, [](CustomRuleDialog& d) {
        Type(d, "edEventName", QStringLiteral("后门"));
        Type(d, "edSignature", "cmd.exe");
        Type(d, "edDstIP", "10.1.2.0");
        SetPort(d, 81);
    });
    ASSERT_EQ(RowIds(1), (QList<quint32>{80006, 80005}));
    QTreeWidgetItem* row = editor->Tree(RuleEditorWindow::CustomPage)->topLevelItem(0)->child(0);
    EXPECT_EQ(row->text(1), QStringLiteral("后门_cmd.exe"));
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    const RuleEntry added = editor->Rules().at(80006);

    ASSERT_TRUE(editor->Save());
    std::unique_ptr<RuleEditorWindow> reloaded = MakeEditor();
    ASSERT_EQ(reloaded->Rules().count(80006), 1u);
    const RuleEntry& back = reloaded->Rules().at(80006);
    EXPECT_EQ(back.text, added.text);
    EXPECT_EQ(back.msg, ToGbk(QStringLiteral("后门_cmd.exe")));
    EXPECT_EQ(back.group, 0x5F0043Du);
    EXPECT_EQ(back.action, 0x20001u);
    EXPECT_TRUE(back.active);
    EXPECT_EQ(Decipher(back.text),
              "alert tcp any any > 10.1.2.0/32 81  (msg:\"Custom\"; content: \"cmd.exe\", "
              "nocase; )");
    QTreeWidgetItem* root = reloaded->Tree(RuleEditorWindow::CustomPage)->topLevelItem(0);
    EXPECT_EQ(root->childCount(), 2);
}

// "增加规则..." of the editor opens the dialog, which enciphers with the installation's key.
TEST_F(CustomAdd, EditorAddCommandUsesTheInstallationsRuleKey) {
    // The rule key is saved under etc before Open, for the editor's add command to use.
    AuditKeys keys;
    keys.ruleKey = kKey;
    ASSERT_TRUE(QDir(dir.path()).mkpath("etc"));
    ASSERT_TRUE(keys.Save(dir.path()));
    Open();
    editor->findChild<QTabWidget*>("pages")->setCurrentIndex(RuleEditorWindow::UrlPage);
    bool shown = false;
    QTimer poll; // acts once the dialog runs its modal loop
    poll.setInterval(10);
    // trigger runs the dialog modally and returns only after it closes, so this timer acts inside
    // that loop. Stopping it first keeps it from acting twice, and reject closes the dialog so
    // trigger returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CustomRuleDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        shown = true;
        Type(*dialog, "edURL", "a.b");
        dialog->findChild<QPushButton*>("btnOK")->click();
        dialog->reject();
    });
    poll.start();
    editor->findChild<QAction*>("ActAdd")->trigger();
    ASSERT_TRUE(shown);
    ASSERT_EQ(RowIds(RuleEditorWindow::UrlPage), QList<quint32>{85002});
    EXPECT_EQ(Decipher(editor->Rules().at(85002).text),
              "alert tcp any  any <> any 80 (msg:\"Custom\"; content: \"a.b\", nocase; )");
}

} // namespace
