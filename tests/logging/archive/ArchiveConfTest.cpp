/*
 * Checks that ArchiveConf turns archive settings text into ArchiveSettings (the enabled switch,
 * retention days and queue limit). It keeps the default of 90 days, a limit of 100000 and enabled
 * for any setting that is absent or refused, and counts refused lines as problems. Table cases run
 * through one parameterized test. The file tests cover Read on a missing path or a folder, the
 * installed file, and the kMaxBytes read limit.
 */
#include "logging/ArchiveConf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

// One settings text, with the settings and number of problems Parse is expected to give for it;
// name labels the case.
struct ConfCase {
    const char* name;
    const char* text;
    bool enabled;
    int retentionDays;
    qsizetype queueLimit;
    int problems;
};

// Lets gtest print the case's name in failure output instead of its raw fields.
void PrintTo(const ConfCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveConfTest : public ::testing::TestWithParam<ConfCase> {};

TEST_P(ArchiveConfTest, ReadsEachSettingOrKeepsItsDefault) {
    const ConfCase& c = GetParam();
    QStringList problems;
    const ArchiveSettings s = ArchiveConf::Parse(QByteArrayView(c.text), &problems);
    EXPECT_EQ(s.enabled, c.enabled);
    EXPECT_EQ(s.retentionDays, c.retentionDays);
    EXPECT_EQ(s.queueLimit, c.queueLimit);
    EXPECT_EQ(problems.size(), c.problems) << problems.join(u'\n').toStdString();
}

// Each expected problem count matches the refused lines one for one. In PastTheLimits, 36501 is
// one past the 36500 accepted in Limits and both queue_limit values are refused, giving 3 with
// every default kept. LastOneCounts shows that a later valid line overrides an earlier one.
INSTANTIATE_TEST_SUITE_P(
    Texts, ArchiveConfTest,
    ::testing::Values(
        ConfCase{"Empty", "", true, 90, 100000, 0},
        ConfCase{"AllSet", "enabled=0\nretention_days=30\nqueue_limit=5000\n", false, 30, 5000, 0},
        ConfCase{"CaseBlanksCrLfComments",
                 "# archive\r\n; old style\r\n  Enabled = off \r\nRETENTION_DAYS= 7\r\n\r\n", false,
                 7, 100000, 0},
        ConfCase{"SwitchWords", "enabled=yes", true, 90, 100000, 0},
        ConfCase{"KeepForEver", "retention_days=0", true, 0, 100000, 0},
        ConfCase{"LastOneCounts", "queue_limit=200\nqueue_limit=300", true, 90, 300, 0},
        ConfCase{"Limits", "retention_days=36500\nqueue_limit=2000000", true, 36500, 2000000, 0},
        ConfCase{"PastTheLimits", "retention_days=36501\nqueue_limit=99\nqueue_limit=2000001", true,
                 90, 100000, 3},
        ConfCase{"NotNumbers",
                 "retention_days=-1\nqueue_limit=1e5\nretention_days=9x\n"
                 "queue_limit=",
                 true, 90, 100000, 4},
        ConfCase{"NotASwitch", "enabled=2", true, 90, 100000, 1},
        ConfCase{"UnknownAndMalformed", "colour=blue\n=5\njust words\nenabled=0", false, 90, 100000,
                 3},
        ConfCase{"ValueWithEquals", "queue_limit=5000=6000", true, 90, 100000, 1},
        ConfCase{"HugeNumber", "queue_limit=99999999999999999999999", true, 90, 100000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveConfFileTest, AMissingFileOrAFolderGivesTheDefaults) {
    QTemporaryDir dir;
    // A path that does not exist and a path that names a directory must both fall back to the
    // defaults rather than fail.
    for (const QString& path : {dir.filePath(QStringLiteral("none.conf")), dir.path()}) {
        const ArchiveSettings s = ArchiveConf::Read(path);
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.retentionDays, ArchiveSettings::kDefaultRetentionDays);
        EXPECT_EQ(s.queueLimit, ArchiveSettings::kDefaultQueueLimit);
    }
}

TEST(ArchiveConfFileTest, TheInstalledFileReadsWithoutProblems) {
    QStringList problems;
    // The shipped file must parse with no problems and hold the same values as the built-in
    // defaults.
    const ArchiveSettings s =
        ArchiveConf::Read(QStringLiteral(LARKSPUR_SOURCE_DIR "/share/etc/archive.conf"), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.retentionDays, 90);
    EXPECT_EQ(s.queueLimit, 100000);
}

TEST(ArchiveConfFileTest, OnlyTheFirstPartOfAHugeFileIsRead) {
    // A setting beyond the read limit is never reached.
    const QByteArray text =
        "retention_days=5\n" + QByteArray(ArchiveConf::kMaxBytes, '#') + "\nretention_days=6\n";
    EXPECT_EQ(ArchiveConf::Parse(text).retentionDays, 5);
}

} // namespace
} // namespace lk
