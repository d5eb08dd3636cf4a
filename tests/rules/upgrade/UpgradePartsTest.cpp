// The rule upgrade's parts that need no peer: platform values, announcement, blocks, the
// well-formedness check and the generated file.
#include "public/MD5.h"
#include "rules/files/RuleTypes.h"
#include "rules/upgrade/FileAnnouncement.h"
#include "rules/upgrade/FileBlocks.h"
#include "rules/upgrade/RuleFileCheck.h"
#include "rules/upgrade/UpgradeFiles.h"
#include "rules/upgrade/UpgradePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lk;

namespace {

// Writes the bytes under the given name in the temporary directory and returns the path. QFile's
// WriteOnly mode truncates, so a later call with the same name replaces the earlier content, which
// the loops below rely on.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Each case pairs a platform number with whether an upload platform exists, plus its expected
// directory and backup, install and restore commands. Cases without a platform expect empty
// strings everywhere, including from RestoreCommandFor.
TEST(UpgradePlatformTest, DirectoriesAndCommandsByPlatform) {
    struct Case {
        int platform;
        bool uploads;
        QString dir, backup, install, restore;
    };
    const Case cases[] = {
        {3, true, ".\\rule", "cmd /C copy .\\rule\\rule.xml .\\rule\\rule.bak",
         "cmd /C copy .\\rule\\rule.temp .\\rule\\rule.xml",
         "cmd /C copy .\\rule\\rule.bak .\\rule\\rule.xml"},
        {7, true, "/usr/local/corvane/rule",
         "/bin/cp /usr/local/corvane/rule/rule.xml /usr/local/corvane/rule/rule.bak",
         "/bin/cp /usr/local/corvane/rule/rule.temp /usr/local/corvane/rule/rule.xml",
         "/bin/cp /usr/local/corvane/rule/rule.bak /usr/local/corvane/rule/rule.xml"},
        {0x107, true, "/usr/local/corvane/rule", // only the low byte counts
         "/bin/cp /usr/local/corvane/rule/rule.xml /usr/local/corvane/rule/rule.bak",
         "/bin/cp /usr/local/corvane/rule/rule.temp /usr/local/corvane/rule/rule.xml",
         "/bin/cp /usr/local/corvane/rule/rule.bak /usr/local/corvane/rule/rule.xml"},
        {6, false, {}, {}, {}, {}},
        {1, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        const auto p = UpgradePlatformFor(c.platform);
        // The restore command is checked before the early continue, so platforms without an upload
        // also prove that their restore command is empty.
        ASSERT_EQ(p.has_value(), c.uploads);
        EXPECT_EQ(RestoreCommandFor(c.platform), c.restore);
        if (!p)
            continue;
        EXPECT_EQ(p->targetDir, c.dir);
        EXPECT_EQ(p->backupCommand, c.backup);
        EXPECT_EQ(p->installCommand, c.install);
        EXPECT_EQ(p->restoreCommand, c.restore);
    }
}

// The body lists mode, size, directory, file name and the hex MD5 of the content in that order,
// each pair ended by CRLF except the last. The size 3 and the digest come from the three bytes
// abc, dirname is the second argument unchanged, and filename is only the last path component.
TEST(FileAnnouncementTest, BodyNamesModeSizeFolderFileAndDigest) {
    QTemporaryDir dir;
    const QString path = Write(dir, "rule.new", "abc");
    const auto a = ReadFileAnnouncement(path, "/usr/local/corvane/rule");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Body(), QByteArray("filemode:448\r\nfilesize:3\r\n"
                                    "dirname:/usr/local/corvane/rule\r\nfilename:rule.new\r\n"
                                    "md5sum:900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(a->localPath, path);

    // A file that cannot be read is announced empty, without a digest.
    const auto missing = ReadFileAnnouncement(dir.filePath("gone"), ".\\rule");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Body(), QByteArray("filemode:448\r\nfilesize:0\r\ndirname:.\\rule\r\n"
                                          "filename:gone\r\nmd5sum:"));
    // A name over the limit is not announced at all.
    EXPECT_FALSE(ReadFileAnnouncement(dir.filePath(QString(251, 'n')), ".\\rule"));
    EXPECT_TRUE(ReadFileAnnouncement(dir.filePath(QString(250, 'n')), ".\\rule"));
}

// Sizes split into full 3072-byte blocks plus a remainder, e.g. 7000 = 3072 + 3072 + 856. An empty
// file gives no blocks because AtEnd is already true after Open, and joining the blocks must give
// back the written bytes.
TEST(FileBlocksTest, SplitsIntoBlocksOfAtMost3072Bytes) {
    QTemporaryDir dir;
    struct Case {
        int size;
        std::vector<int> blocks;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{3072, {3072}}, Case{3073, {3072, 1}},
                          Case{7000, {3072, 3072, 856}}}) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes(c.size, 'x');
        FileBlocks blocks(Write(dir, "f", bytes));
        ASSERT_TRUE(blocks.Open());
        std::vector<int> sizes;
        QByteArray joined;
        while (!blocks.AtEnd()) {
            const QByteArray b = blocks.Next();
            sizes.push_back(int(b.size()));
            joined += b;
        }
        EXPECT_EQ(sizes, c.blocks);
        EXPECT_EQ(joined, bytes);
    }
    // Open reports false when the file does not exist.
    EXPECT_FALSE(FileBlocks(dir.filePath("none")).Open());
}

TEST(ValidateRuleFileTest, FindsErrorsInsideTheDataOnly) {
    QTemporaryDir dir;
    // The filler line is 23 bytes after an 8-byte opening tag, so the loop stops at 870 lines and
    // 20018 bytes, long enough for the data to be read in more than one piece.
    const QByteArray filler = "<rule id=\"1\" msg=\"x\"/>\n";
    QByteArray longGood = "<rules>\n";
    while (longGood.size() < 20000)
        longGood += filler;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"complete", "<rules>\n<rule id=\"1\"/>\n</rules>\n", true},
        {"stops early", "<rules>\n<rule id=\"1\"/>\n", true}, // the end is never checked
        {"mismatched tag", "<rules>\n<rule></rules>\n", false},
        {"bad attribute", "<rules><rule id=1/></rules>", false},
        {"long and complete", longGood + "</rules>\n", true},
        {"error after the first piece", longGood + "<</rules>", false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidateRuleFile(Write(dir, "r.xml", c.bytes)), c.valid);
    }
    // A file that cannot be opened is not reported as invalid; it throws a RuleException carrying
    // the expected text.
    try {
        ValidateRuleFile(dir.filePath("missing.xml"));
        ADD_FAILURE() << "no exception";
    } catch (const RuleException& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("打开文件错误"));
    }
}

TEST(UpgradeFilesTest, GeneratesAWellFormedDetectorFileFromTheSystemTemplate) {
    QTemporaryDir dir;
    // The output path lies in template/, so that directory must exist before anything can be
    // written there.
    QDir(dir.path()).mkpath("template");
    const QString out = UpgradeFiles::AutomaticFile(dir.path());
    EXPECT_EQ(out, dir.filePath("template/rule.new"));
    // Without a system template nothing is written.
    EXPECT_FALSE(UpgradeFiles::GenerateFromSystemTemplate(dir.path(), out));
    EXPECT_FALSE(QFile::exists(out));

    // Copying the shipped default template to the system template location is what makes
    // generation succeed. The result must contain a rule element and the rulever text, and pass
    // the same check as above.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(LARKSPUR_SOURCE_DIR) + "/share/template/default.template",
                    UpgradeFiles::SystemTemplate(dir.path())));
    ASSERT_TRUE(UpgradeFiles::GenerateFromSystemTemplate(dir.path(), out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("<rule "));
    EXPECT_TRUE(bytes.contains("rulever"));
    EXPECT_TRUE(ValidateRuleFile(out));
}

} // namespace
