// The publishing tool: keys, publishing and the server, through its command line.
#include "FeedScene.h"
#include "rulefeed/FeedManifest.h"

#include <QRegularExpression>

using namespace lk::test;

namespace {

// Path of the rulefeed binary in the build's bin folder. Every test here runs it as a separate
// process and judges it only by exit code, stderr and the files it writes.
const QString kRulefeed = QStringLiteral(LARKSPUR_BIN_DIR "/rulefeed");

// keygen writes rulefeed.key and rulefeed.pub into the folder given by --out. A second run into
// the same folder must exit 1 and leave the existing key byte for byte as it was.
TEST(RuleFeedTool, KeygenWritesAnOwnerOnlyKeyAndNeverOverwritesOne) {
    QTemporaryDir dir;
    const QString keys = dir.filePath("keys");
    ASSERT_EQ(RunProgram(kRulefeed, {"keygen", "--out", keys}).exitCode, 0);
    const QString privatePath = keys + "/rulefeed.key";
    const QByteArray privatePem = ReadFile(privatePath);
    // This mask holds every group and other permission bit. An empty result of the AND therefore
    // means only the owner can read, write or run the private key.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(privatePath) & others, QFileDevice::Permissions());
    // The pair belongs together.
    const QByteArray message = "x";
    // A signature made with the private PEM that verifies under the written public key shows the
    // two files are one pair.
    EXPECT_TRUE(rulefeed::VerifyFeed(ReadFile(keys + "/rulefeed.pub"), message,
                                     *rulefeed::SignFeed(privatePem, message)));

    const ProgramRun again = RunProgram(kRulefeed, {"keygen", "--out", keys});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already")) << again.err.data();
    EXPECT_EQ(ReadFile(privatePath), privatePem);
}

TEST(RuleFeedTool, PublishesOnlyAnAcceptableLibrary) {
    QTemporaryDir dir;
    const QString keys = dir.filePath("keys");
    ASSERT_EQ(RunProgram(kRulefeed, {"keygen", "--out", keys}).exitCode, 0);
    struct Case {
        const char* what;
        QByteArray library;
        bool published;
    };
    // Each library is offered to publish. A cut one loses its last 30 bytes, so it no longer
    // parses. The TemplateBytes cases lack rules or a version. Only the whole library may produce
    // a feed.
    const Case cases[] = {
        {"a library", NewLibrary(), true},
        {"a cut library", NewLibrary().chopped(30), false},
        {"a library without rules", TemplateBytes("3.2.0418", 0), false},
        {"a library without a version", TemplateBytes("", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own output folder, named by its description, so a refused publish
        // cannot find rules.json left behind by an earlier case.
        const QString out = dir.filePath(c.what);
        const QString input = dir.filePath("input.template");
        WriteFile(input, c.library);
        const ProgramRun run = RunProgram(kRulefeed, {"publish", "--key", keys + "/rulefeed.key",
                                                      "--template", input, "--out", out});
        EXPECT_EQ(run.exitCode, c.published ? 0 : 1) << run.err.data();
        const QByteArray manifestBytes = ReadFile(out + "/rules.json");
        // An empty read stands for no rules.json. A refused publish must leave nothing, and an
        // accepted one must leave a manifest.
        ASSERT_EQ(!manifestBytes.isEmpty(), c.published);
        if (!c.published)
            continue;
        const auto manifest = rulefeed::ParseFeedManifest(manifestBytes);
        ASSERT_TRUE(manifest);
        // The version is not passed on the command line, so publish must take 3.2.0418 from the
        // library itself.
        EXPECT_EQ(manifest->version, "3.2.0418");
        EXPECT_EQ(manifest->published, QDate::currentDate());
        // manifest->file names the library copy inside the output folder. That copy, its size and
        // its SHA-256 must all match the input bytes exactly.
        EXPECT_EQ(ReadFile(out + "/" + manifest->file), c.library);
        EXPECT_EQ(manifest->size, c.library.size());
        EXPECT_EQ(manifest->sha256, rulefeed::Sha256Hex(c.library));
        // Anyone with the public key and the openssl program can check it.
        Openssl({"pkeyutl", "-verify", "-rawin", "-pubin", "-inkey", keys + "/rulefeed.pub", "-in",
                 out + "/rules.json", "-sigfile", out + "/rules.json.sig"});
    }
}

TEST(RuleFeedTool, ServesAFeedThatThePullToolInstalls) {
    FeedScene scene; // the installation; its in-process server stays unused
    QTemporaryDir dir;
    const QString keys = dir.filePath("keys"), feed = dir.filePath("feed");
    ASSERT_EQ(RunProgram(kRulefeed, {"keygen", "--out", keys}).exitCode, 0);
    // Putting the new public key into the installation's etc folder makes the pull tool trust this
    // feed, not the scene's default key.
    WriteFile(scene.Install() + "/etc/rulefeed.pub", ReadFile(keys + "/rulefeed.pub"));
    WriteFile(dir.filePath("new.template"), NewLibrary("3.2.0500"));
    ASSERT_EQ(RunProgram(kRulefeed, {"publish", "--key", keys + "/rulefeed.key", "--template",
                                     dir.filePath("new.template"), "--out", feed})
                  .exitCode,
              0);

    QProcess server;
    // Port 0 lets the system choose a free port. The real address is only known from the line the
    // server prints on stderr.
    server.start(kRulefeed, {"serve", "--dir", feed, "--cert", TestPki::Get().serverCert, "--key",
                             TestPki::Get().serverKey, "--port", "0"});
    QByteArray said;
    QRegularExpressionMatch match;
    const QRegularExpression serving(QStringLiteral("at (https://127\\.0\\.0\\.1:\\d+/)"));
    // stderr can arrive in pieces, so it is accumulated and matched again on each poll, for up to
    // 30 seconds.
    ASSERT_TRUE(WaitFor(
        [&] {
            said += server.readAllStandardError();
            match = serving.match(QString::fromUtf8(said));
            return match.hasMatch();
        },
        30000))
        << said.data();
    // The pull is pointed at the captured URL and given the test CA, so it can check the
    // certificate the server was started with.
    scene.SetConf("url=" + match.captured(1).toUtf8() +
                  "\ncafile=" + TestPki::Get().caCert.toUtf8() + "\n");
    const ProgramRun run = scene.Pull();
    // The server is stopped before any expectation is checked, so a failed check does not leave
    // the process running.
    server.terminate();
    server.waitForFinished(10000);
    EXPECT_EQ(run.exitCode, 0) << run.err.data();
    EXPECT_EQ(ReadFile(scene.Installed()), NewLibrary("3.2.0500"));
}

TEST(RuleFeedTool, RefusesBadArguments) {
    // Each argument list must be refused with exit 2 and the usage text. The lists cover: no
    // command, a missing --out or --template value, --cert without --key, --plain-http combined
    // with a certificate, port 70000 (above 65535), an unparseable --listen and an unknown
    // command.
    const QStringList cases[] = {
        {},
        {"keygen"},
        {"publish", "--key", "k", "--template", "t"},
        {"serve", "--dir", "d"},
        {"serve", "--dir", "d", "--cert", "c"},
        {"serve", "--dir", "d", "--plain-http", "--cert", "c", "--key", "k"},
        {"serve", "--dir", "d", "--plain-http", "--port", "70000"},
        {"serve", "--dir", "d", "--plain-http", "--listen", "nowhere"},
        {"sign"},
    };
    for (const QStringList& args : cases) {
        const ProgramRun run = RunProgram(kRulefeed, args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage: rulefeed")) << run.err.data();
    }
}

} // namespace
