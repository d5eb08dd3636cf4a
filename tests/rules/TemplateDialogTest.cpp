/*
 * Tests the template manager dialog and the name-entry dialog in a temporary installation folder.
 * The fixture writes a system template with one rule. Install writes the template list and copies
 * that file under every other name. Make builds a dialog whose name prompt, file choosers and
 * editor launch read fixture fields, so a test steers an action by setting nextName, importFile or
 * exportFile first. ScopedScriptedBox records each message box's text and plays back queued
 * answers.
 */
#include "rules/TemplateDialog.h"
#include "RuleTestSupport.h"
#include "rules/TemplateNameDialog.h"
#include "shell/WidgetTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace lk;
using lk::test::ReadAll;
using lk::test::ScopedScriptedBox;

namespace {

// An installation with a system template and a list of templates whose files exist.
class TemplateDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lk::test::EnsureWidgetsApp(); }

    // The template folder must exist before Put, because QFile does not create folders.
    void SetUp() override {
        QDir(dir.path()).mkpath("template");
        lk::test::Put(DefaultTemplatePath(dir.path()),
                      lk::test::TemplateWithRules("<rule id=\"10001\" action=\"1\" active=\"1\" "
                                                  "group=\"2\" text=\"t\" msg=\"m\" />\r\n"));
    }

    // Only names other than "default" are copied, since the system template already has its own
    // path. The copies give each listed cell an existing file.
    void Install(const QList<TemplateEntry>& entries) {
        ASSERT_TRUE(WriteTemplateList(TemplateListPath(dir.path()), entries));
        for (const TemplateEntry& e : entries) {
            if (e.name != "default")
                QFile::copy(DefaultTemplatePath(dir.path()), *TemplateFilePath(dir.path(), e.name));
        }
    }

    // The hooks capture this, so changing nextName, importFile or exportFile takes effect on the
    // next action. Prepare gets the address, which decides detector mode, as the detector test
    // shows.
    std::unique_ptr<TemplateDialog> Make(const QString& address = {}) {
        TemplateDialogHooks hooks;
        hooks.askName = [this](QWidget*) { return nextName; };
        hooks.chooseImportFile = [this](QWidget*) { return importFile; };
        hooks.chooseExportFile = [this](QWidget*) { return exportFile; };
        hooks.openEditor = [this](QWidget*, const QString&, const QString& path) {
            edited << path;
        };
        auto dialog = std::make_unique<TemplateDialog>(nullptr, dir.path(), hooks);
        dialog->Prepare(address);
        return dialog;
    }

    // Each cell becomes "name@column,row", for example "f@0,1" for the sixth template, so a whole
    // layout can be compared as one list.
    QStringList Names(const TemplateDialog& d) const {
        QStringList names;
        for (const TemplateCell& c : d.Cells().Cells())
            names << QString("%1@%2,%3").arg(c.name).arg(c.column).arg(c.row);
        return names;
    }

    bool Enabled(const TemplateDialog& d, const char* button) const {
        return d.findChild<QPushButton*>(button)->isEnabled();
    }

    QTemporaryDir dir;
    QString nextName, importFile, exportFile;
    QStringList edited;
};

// A row holds five cells, so the sixth template wraps to row 1. Deleting column 2 shifts d, e and
// f one place left, which brings f back to column 4 of row 0. The file goes at once, but the list
// waits for Apply.
TEST_F(TemplateDialogTest, SixTemplatesFillARowAndDeletingTheThirdMovesTheRestBack) {
    Install({{"default", 1}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}});
    auto d = Make();
    EXPECT_EQ(Names(*d).last(), QString("f@0,1"));
    ScopedScriptedBox box;
    ASSERT_TRUE(d->SelectCell(2, 0));
    d->DeleteTemplate();
    EXPECT_EQ(Names(*d), QStringList({"default@0,0", "b@1,0", "d@2,0", "e@3,0", "f@4,0"}));
    EXPECT_FALSE(QFileInfo::exists(*TemplateFilePath(dir.path(), "c"))); // at once
    EXPECT_TRUE(Enabled(*d, "btnApply"));

    // Leaving without saving the list: the file stays deleted, the list unchanged.
    box->QueueAnswer(MessageBox::Answer::No);
    // The queued No declines saving the list, so the list file still names six templates although
    // c's file is gone.
    d->Leave();
    EXPECT_EQ(ReadTemplateList(TemplateListPath(dir.path())).size(), 6);
}

// Deleting the system template shows one message and changes neither its file nor the single cell.
TEST_F(TemplateDialogTest, TheSystemTemplateCannotBeDeleted) {
    Install({{"default", 1}});
    auto d = Make();
    ScopedScriptedBox box;
    ASSERT_TRUE(d->SelectCell(0, 0));
    d->DeleteTemplate();
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QString("不能删除系统模版"));
    EXPECT_TRUE(QFileInfo::exists(DefaultTemplatePath(dir.path())));
    EXPECT_EQ(d->Cells().Cells().size(), 1);
}

// A new template is a silent copy of the system template under the asked name, while a taken name
// gets one refusal. Apply writes only default and web, in the same UTF-16 CRLF form as
// WriteTemplateList, and then disables Apply.
TEST_F(TemplateDialogTest, NewTemplateCopiesTheSystemTemplateAndApplyWritesTheList) {
    Install({{"default", 1}});
    auto d = Make();
    ScopedScriptedBox box;
    nextName = "web";
    d->NewTemplate();
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_TRUE(IsTemplateFile(*TemplateFilePath(dir.path(), "web")));
    nextName = "default"; // taken
    d->NewTemplate();
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text,
              QString("输入的模版名称不是一个合法的文件名或者和现有的模版名称重复，请重新输入"));
    d->Apply();
    EXPECT_FALSE(Enabled(*d, "btnApply"));
    EXPECT_EQ(ReadAll(TemplateListPath(dir.path())),
              lk::test::Utf16File("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                                  "<default sysuse=\"1\" />\r\n<web sysuse=\"0\" />\r\n</root>"));
}

// The imported file's modelname header says "web", which matches an existing cell, so the dialog
// asks before overwriting. With the default answer the file is replaced byte for byte and no cell
// is added.
TEST_F(TemplateDialogTest, ImportOfAnExistingNameAsksToOverwriteAndAddsNoCell) {
    Install({{"default", 1}, {"web", 0}});
    auto d = Make();
    ScopedScriptedBox box;
    importFile = lk::test::Put(dir.filePath("outside.template"),
                               lk::test::TemplateWithRules("", "9.9", "web"));
    d->ImportTemplate();
    ASSERT_GE(box->Seen().size(), 2u);
    EXPECT_EQ(box->Seen()[0].text, QString("已经存在相同模版：web ，覆盖吗？"));
    EXPECT_EQ(box->Seen()[1].text, QString("导入模版完毕"));
    EXPECT_EQ(d->Cells().Cells().size(), 2);
    EXPECT_EQ(ReadAll(*TemplateFilePath(dir.path(), "web")), ReadAll(importFile));

    struct Case {
        QByteArray bytes;
        QString message;
    };
    // Bytes that are not a template, and a template whose modelname climbs out of the folder, both
    // get the same single message. The check afterwards confirms nothing was written outside.
    const Case refused[] = {
        {"not a template", "文件不是一个合法的模版文件"},
        {lk::test::TemplateWithRules("", "1", "../../etc/evil"), "文件不是一个合法的模版文件"},
    };
    for (const Case& c : refused) {
        box->Clear();
        importFile = lk::test::Put(dir.filePath("in.template"), c.bytes);
        d->ImportTemplate();
        ASSERT_EQ(box->Seen().size(), 1u);
        EXPECT_EQ(box->Seen()[0].text, c.message);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("etc/evil.template")));
    box->Clear();
    importFile = dir.filePath("missing.template");
    d->ImportTemplate();
    EXPECT_EQ(box->Seen().at(0).text, QString("模版文件不存在"));
}

// pathOf builds a path of exactly the given length. With a 30-character base, pathOf(100) adds 61
// x's plus the 9 characters of ".template". The limit counts the whole path, so 100 characters are
// refused and 99 export an exact copy.
TEST_F(TemplateDialogTest, ExportRefusesAPathOf100Characters) {
    Install({{"default", 1}});
    auto d = Make();
    ScopedScriptedBox box;
    ASSERT_TRUE(d->SelectCell(0, 0));
    const QString base = dir.path() + "/";
    const auto pathOf = [&](int length) {
        return base + QString(length - base.size() - 9, u'x') + ".template";
    };
    exportFile = pathOf(100);
    ASSERT_EQ(exportFile.size(), 100);
    d->ExportTemplate();
    EXPECT_EQ(box->Seen().at(0).text, QString("导出失败。文件名(包括路径)最长为100个字符，请检查"));
    EXPECT_FALSE(QFileInfo::exists(exportFile));

    box->Clear();
    exportFile = pathOf(99);
    d->ExportTemplate();
    EXPECT_EQ(box->Seen().at(0).text, QString("导出模版完毕"));
    EXPECT_EQ(ReadAll(exportFile), ReadAll(DefaultTemplatePath(dir.path())));
}

// An address turns on detector mode: it appears in the title, and the relabelled OK button stays
// disabled until an occupied cell is chosen. The rule file written by Confirm starts with plain
// "<root>" bytes and LF line ends, not the template's UTF-16 form.
TEST_F(TemplateDialogTest, DetectorModeWritesRuleTempOnlyAfterASelection) {
    Install({{"default", 1}, {"web", 0}});
    auto d = Make("10.0.0.7");
    EXPECT_TRUE(d->DetectorMode());
    EXPECT_EQ(d->windowTitle(), QString("规则模版 - 10.0.0.7"));
    auto* ok = d->findChild<QPushButton*>("btnOK");
    EXPECT_EQ(ok->text(), QString("保存到探测器"));
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_FALSE(d->SelectCell(3, 0)); // an empty cell selects nothing
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_TRUE(d->SelectCell(1, 0));
    EXPECT_TRUE(ok->isEnabled());
    d->Confirm();
    EXPECT_TRUE(d->Succeeded());
    const QByteArray written = ReadAll(DetectorRuleTempPath(dir.path()));
    EXPECT_TRUE(written.startsWith("<root>\n<rulever value=\"3.1\" />\n"));
    EXPECT_TRUE(written.contains("<rule id=\"10001\""));

    // Text that is not an address keeps library mode, where OK is hidden.
    auto library = Make("not an address");
    EXPECT_FALSE(library->DetectorMode());
    EXPECT_TRUE(library->findChild<QPushButton*>("btnOK")->isHidden());
}

TEST_F(TemplateDialogTest, LeavingReportsNoSuccess) {
    Install({{"default", 1}});
    auto d = Make("10.0.0.7");
    ASSERT_TRUE(d->SelectCell(0, 0));
    d->Leave();
    EXPECT_FALSE(d->Succeeded());
    EXPECT_FALSE(QFileInfo::exists(DetectorRuleTempPath(dir.path())));
}

// "lost" stays listed while its file is removed, so viewing it shows the missing-file message and
// never reaches the editor hook.
TEST_F(TemplateDialogTest, ViewEditOpensTheEditorOnTheTemplatesFile) {
    Install({{"default", 1}, {"lost", 0}});
    QFile::remove(*TemplateFilePath(dir.path(), "lost"));
    auto d = Make();
    ScopedScriptedBox box;
    ASSERT_TRUE(d->SelectCell(0, 0));
    d->ViewEdit();
    EXPECT_EQ(edited, QStringList{DefaultTemplatePath(dir.path())});
    ASSERT_TRUE(d->SelectCell(1, 0));
    d->ViewEdit();
    EXPECT_EQ(box->Seen().at(0).text, QString("该模版文件不存在"));
}

// Input is limited to 12 characters. A leading digit is refused while the dialog stays open
// (result 0) and its text is selected for retyping. A valid name accepts, and a later Cancel
// clears Name.
TEST(InputTemp, RefusesBadNamesAndStaysOpen) {
    lk::test::EnsureWidgetsApp();
    ScopedScriptedBox box;
    TemplateNameDialog dialog;
    EXPECT_EQ(dialog.Edit()->maxLength(), 12);
    dialog.Edit()->setText("1abc");
    dialog.Confirm();
    EXPECT_EQ(box->Seen().at(0).text, QString("模版名称第一个字符不能为数字"));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.Edit()->selectedText(), QString("1abc"));
    dialog.Edit()->setText("web");
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    dialog.Cancel();
    EXPECT_TRUE(dialog.Name().isEmpty());
}

} // namespace
