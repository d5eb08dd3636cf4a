/*
 * Table-driven checks of the simulated detector host's building blocks: which program a platform
 * and type start, how the Sandbox maps remote paths onto a local root, which copy commands
 * CopyCommand will run, and how FileReceiver takes an announced upload block by block. Each test
 * builds its own Sandbox, some over a temporary directory so that files really get written. The
 * FileReceiver tests share one fixture in which a receiver is bound to such a sandbox, and every
 * upload has to start with an announcement before any block.
 */
#include "detector-sim/DetectorHost.h"
#include "detector-sim/FileReceiver.h"
#include "public/MD5.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::tools;

// Each row gives the program path StartTarget must return for a platform and object type. An empty
// string means that pair starts nothing.
TEST(DetectorHostTest, StartTargetFollowsPlatformAndType) {
    struct Case {
        int platform, type;
        const char* target;
    } cases[] = {
        {6, 1, "/usr/local/corvane/bin/kindr"},
        {7, 4, "/usr/local/corvane/bin/quern"},
        {7, 9, "/firewall/bin/sievd"},
        {6, 16, ""},
        {3, 1, "SentryService"},
        {3, 4, "QUERN"},
        {3, 16, "LANKINDR"},
        {3, 9, ""},
        {1, 1, "SentryService"},
        {1, 9, ""}, // the Windows rule wins on 1
        {8, 1, ""},
        {11, 4, ""},
    };
    // The platform and type are streamed into the failure message so that a failing row can be
    // told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(DetectorHost::StartTarget(c.platform, c.type), QByteArray(c.target))
            << "platform " << c.platform << " type " << c.type;
}

// Both sandboxes share the root "/sb" and differ only in platform. On 7 only absolute paths under
// the program folders are mapped, by prefixing the root. On 3, relative paths with either slash
// kind are mapped. Traversal, a look-alike folder prefix, drive letters, UNC paths and a '|' are
// refused on the platform where they appear.
TEST(DetectorHostTest, SandboxMapsOnlyTheProgramFolders) {
    const Sandbox unix(QStringLiteral("/sb"), 7);
    const Sandbox windows(QStringLiteral("/sb"), 3);
    struct Case {
        const Sandbox& box;
        const char* path;
        const char* local; // nullptr: refused
    } cases[] = {
        {unix, "/usr/local/corvane/rule/rule.xml", "/sb/usr/local/corvane/rule/rule.xml"},
        {unix, "/firewall/bin/sievd", "/sb/firewall/bin/sievd"},
        {unix, "/usr/local/corvane/../../../etc/passwd", nullptr},
        {unix, "/usr/local/corvanex/rule", nullptr},
        {unix, "/etc/passwd", nullptr},
        {unix, "rule/rule.xml", nullptr},
        {windows, ".\\rule\\rule.xml", "/sb/rule/rule.xml"},
        {windows, "rule/rule.temp", "/sb/rule/rule.temp"},
        {windows, "C:\\winnt\\system32\\cmd.exe", nullptr},
        {windows, "\\\\server\\share\\x", nullptr},
        {windows, ".\\rule\\..\\..\\x", nullptr},
        {windows, ".\\rule\\a|b", nullptr},
    };
    for (const Case& c : cases) {
        // Map returns an optional path, and an empty one means the path was refused.
        const auto mapped = c.box.Map(QString::fromLatin1(c.path));
        // value_or turns a wrong refusal into a mismatch against an empty string. In the other
        // branch, mapped is dereferenced only when EXPECT_FALSE fails, because gtest evaluates the
        // streamed message only on failure, and at that point mapped holds a value.
        if (c.local)
            EXPECT_EQ(mapped.value_or(QString()), QString::fromLatin1(c.local)) << c.path;
        else
            EXPECT_FALSE(mapped) << c.path << " -> " << mapped->toStdString();
    }
}

TEST(DetectorHostTest, OnlyCopyCommandsRunAndOnlyInsideTheSandbox) {
    QTemporaryDir dir;
    const Sandbox box(dir.path(), 7);
    // The rule folder is taken from Map so that the test writes exactly where CopyCommand will
    // look. The dereference assumes that this path maps.
    const QString rules = *box.Map(QStringLiteral("/usr/local/corvane/rule"));
    QDir().mkpath(rules);
    QFile f(rules + QStringLiteral("/rule.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<root>\n</root>");
    f.close();
    // Only a plain two-argument /bin/cp runs, with extra spaces allowed. Both ends must map into
    // the sandbox and the source must exist. Options, a missing source, an outside path, the other
    // platform's syntax, a chained shell command and an empty line are all refused.
    struct Case {
        const char* command;
        bool runs;
        const char* created; // inside the rule folder
    } cases[] = {
        {"/bin/cp /usr/local/corvane/rule/rule.xml /usr/local/corvane/rule/rule.bak", true,
         "rule.bak"},
        {"/bin/cp  /usr/local/corvane/rule/rule.xml   /usr/local/corvane/new/rule.xml", true,
         "../new/rule.xml"},
        {"/bin/rm -rf /usr/local/corvane/rule", false, nullptr},
        {"/bin/cp /etc/passwd /usr/local/corvane/rule/p", false, nullptr},
        {"/bin/cp /usr/local/corvane/rule/rule.xml /tmp/x", false, nullptr},
        {"/bin/cp -r /usr/local/corvane/rule /usr/local/corvane/r2", false, nullptr},
        {"/bin/cp /usr/local/corvane/rule/none.xml /usr/local/corvane/rule/x", false, nullptr},
        {"cmd /C copy .\\rule\\rule.xml .\\rule\\rule.bak", false, nullptr}, // not on this host
        {"/bin/cp a b; rm -rf /", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(CopyCommand::Run(QString::fromLatin1(c.command), box, &why), c.runs)
            << c.command << ": " << why.toStdString();
        // Created paths are relative to the rule folder. The "../new/rule.xml" row therefore
        // expects Run to have made the missing "new" folder.
        if (c.created) {
            EXPECT_TRUE(QFile::exists(rules + '/' + QString::fromLatin1(c.created))) << c.command;
        }
    }
    // Exactly two files proves that none of the refused copies, such as the ones to "p" or "x",
    // left anything in the rule folder.
    EXPECT_EQ(QDir(rules).entryList(QDir::Files).size(), 2); // rule.xml and rule.bak only
    // Same root on platform 3: a Windows-style copy whose source is a drive path must still be
    // refused.
    const Sandbox win(dir.path(), 3);
    QString why;
    EXPECT_FALSE(
        CopyCommand::Run(QStringLiteral("cmd /C copy C:\\boot.ini .\\rule\\b"), win, &why));
}

class FileReceiverTest : public ::testing::Test {
protected:
    // Builds the announcement header as key:value lines, each ending in CRLF, with a blank line
    // after the last one. The folder and file name default to the rule folder and rule.temp.
    QByteArray Announcement(qint64 size, const QByteArray& md5,
                            const char* dir = "/usr/local/corvane/rule",
                            const char* name = "rule.temp") {
        return "filemode:448\r\nfilesize:" + QByteArray::number(size) + "\r\ndirname:" + dir +
               "\r\nfilename:" + name + "\r\nmd5sum:" + md5 + "\r\n\r\n";
    }
    // Declaration order matters here: members are initialised top to bottom, so the temporary
    // directory exists before box uses its path, and box exists before receiver is bound to it.
    QTemporaryDir dir;
    Sandbox box{dir.path(), 7};
    FileReceiver receiver{box};
    // Reply text that the receiver writes out. It is reused by every call.
    QString text;
};

// Each case announces 5000 bytes and then sends 3072 bytes followed by the rest, which is 1928
// bytes in the intact case. The final block is Installed only when both the length and the MD5
// digest match; otherwise it is Mismatch and no file appears. Either way the receiver must no
// longer be Busy, which lets the next case announce again.
TEST_F(FileReceiverTest, InstallsOnlyAFileWhoseLengthAndDigestMatch) {
    const QByteArray data(5000, 'r');
    struct Case {
        const char* name;
        QByteArray md5;
        QByteArray sent;
        FileReceiver::Block last;
    } cases[] = {
        {"intact", Md5Hex(data), data, FileReceiver::Block::Installed},
        {"corrupted digest", Md5Hex("other"), data, FileReceiver::Block::Mismatch},
        {"one byte changed", Md5Hex(data), QByteArray(data).replace(4999, 1, "x"),
         FileReceiver::Block::Mismatch},
        {"too long", Md5Hex(data), data + "!", FileReceiver::Block::Mismatch},
    };
    const QString target = *box.Map(QStringLiteral("/usr/local/corvane/rule/rule.temp"));
    for (const Case& c : cases) {
        // Removing the target first keeps a file installed by an earlier case from satisfying the
        // exists check.
        QFile::remove(target);
        ASSERT_EQ(receiver.OnAnnounce(Announcement(data.size(), c.md5), &text),
                  FileReceiver::Announce::Accepted)
            << c.name;
        // The first block is still below the announced length, so it is only Accepted.
        EXPECT_EQ(receiver.OnBlock(c.sent.left(3072), &text), FileReceiver::Block::Accepted)
            << c.name;
        EXPECT_EQ(receiver.OnBlock(c.sent.mid(3072), &text), c.last) << c.name;
        EXPECT_EQ(QFile::exists(target), c.last == FileReceiver::Block::Installed) << c.name;
        EXPECT_FALSE(receiver.Busy()) << c.name;
    }
}

// An announcement is refused for a folder outside the program folders, a traversal in the file
// name, a digest that is not hex, or a size one byte over kMaxFileBytes. A block with no pending
// announcement is refused. A second announcement while one is pending gets Busy, and Reset clears
// the pending one so that it is accepted again.
TEST_F(FileReceiverTest, RefusesBadAnnouncementsAndReportsBusy) {
    const QByteArray md5 = Md5Hex("x");
    EXPECT_EQ(receiver.OnAnnounce(Announcement(1, md5, "/etc"), &text),
              FileReceiver::Announce::Refused);
    EXPECT_EQ(receiver.OnAnnounce(Announcement(1, md5, "/usr/local/corvane/rule", "../x"), &text),
              FileReceiver::Announce::Refused);
    EXPECT_EQ(receiver.OnAnnounce(Announcement(1, "nothex"), &text),
              FileReceiver::Announce::Refused);
    EXPECT_EQ(receiver.OnAnnounce(Announcement(FileReceiver::kMaxFileBytes + 1, md5), &text),
              FileReceiver::Announce::Refused);
    EXPECT_EQ(receiver.OnBlock("x", &text), FileReceiver::Block::Refused);
    ASSERT_EQ(receiver.OnAnnounce(Announcement(2, Md5Hex("ab")), &text),
              FileReceiver::Announce::Accepted);
    EXPECT_EQ(receiver.OnAnnounce(Announcement(2, Md5Hex("ab")), &text),
              FileReceiver::Announce::Busy);
    receiver.Reset();
    EXPECT_EQ(receiver.OnAnnounce(Announcement(2, Md5Hex("ab")), &text),
              FileReceiver::Announce::Accepted);
}
