// The update tool against a feed served over HTTPS on a loopback port.
#include "FeedScene.h"

#include <functional>

using namespace lk::test;

namespace {

// XOR with 0x20 flips one bit, so the byte at that position always changes while the length stays
// the same.
void FlipByte(QByteArray& bytes, qsizetype at) {
    bytes[at] = char(bytes[at] ^ 0x20);
}

// One scenario for the pull tool. arrange prepares a fresh FeedScene, exitCode is what the run
// must return, says must appear both on stderr and in the single log line, and installs tells
// whether the offered library must replace the installed one.
struct PullCase {
    const char* what;
    std::function<void(FeedScene&)> arrange;
    int exitCode;
    const char* says; // in the result line on stderr and in the log
    bool installs;
};

TEST(RulePull, InstallsOnlyASignedWholeNewerLibraryAndSaysWhyNot) {
    const QByteArray ca = TestPki::Get().caCert.toUtf8();
    // The messages show that each scene starts with 3.2.0417 installed. Exit code 1 marks a
    // refused or failed update. Exit code 2 appears here only for configuration problems: a plain
    // http URL without permission, no feed address, or no public key.
    const PullCase cases[] = {
        {"a good feed", [](FeedScene& s) { s.Offer(NewLibrary(), "3.2.0418"); }, 0,
         "library updated from 3.2.0417 to 3.2.0418", true},
        {"signed by the openssl program",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             QTemporaryDir keys;
             // The openssl-made public key overwrites the installation's key. Only the signature
             // openssl writes over rules.json can then verify, which shows the tool accepts a
             // standard Ed25519 signature.
             const QString key = keys.filePath("k.pem"), pub = s.Install() + "/etc/rulefeed.pub";
             Openssl({"genpkey", "-algorithm", "ed25519", "-out", key});
             Openssl({"pkey", "-in", key, "-pubout", "-out", pub});
             Openssl({"pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", s.FeedFile("rules.json"),
                      "-out", s.FeedFile("rules.json.sig")});
         },
         0, "library updated from 3.2.0417 to 3.2.0418", true},
        {"a bad signature",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Flipping one bit keeps the signature 64 bytes long, so the failure must come from
             // verification and not from a length check.
             s.Rewrite(s.FeedFile("rules.json.sig"), [](QByteArray& b) { FlipByte(b, 5); });
         },
         1, "signature of rules.json does not verify", false},
        {"a signature cut short",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // One byte fewer leaves 63 bytes, so the pull rejects it by length before trying to
             // verify.
             s.Rewrite(s.FeedFile("rules.json.sig"), [](QByteArray& b) { b.chop(1); });
         },
         1, "not a 64-byte signature", false},
        {"rules.json changed after signing",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // A single appended space changes the signed bytes, so the old signature no longer
             // matches.
             s.Rewrite(s.FeedFile("rules.json"), [](QByteArray& b) { b.append(' '); });
         },
         1, "signature of rules.json does not verify", false},
        {"a signature by another key",
         [](FeedScene& s) { s.Offer(NewLibrary(), "3.2.0418", TestKeys::Get().other.privatePem); },
         1, "signature of rules.json does not verify", false},
        {"a hash mismatch",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Changing a middle byte keeps the announced size right, so only the SHA-256
             // comparison can catch it.
             s.Rewrite(s.LibraryOnFeed(), [](QByteArray& b) { FlipByte(b, b.size() / 2); });
         },
         1, "does not match its SHA-256", false},
        {"a larger file than announced",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // The extra bytes make the download exceed the size in rules.json, and the pull must
             // report this as "larger".
             s.Rewrite(s.LibraryOnFeed(), [](QByteArray& b) { b.append(Utf16File("\r\n")); });
         },
         1, "is larger than the announced", false},
        {"a smaller file than announced",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Sixteen missing bytes make the file shorter than rules.json announces.
             s.Rewrite(s.LibraryOnFeed(), [](QByteArray& b) { b.chop(16); });
         },
         1, "rules.json announces", false},
        {"a download that keeps breaking",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Transfers keep breaking. The expected message shows the pull gives up after five
             // attempts that together received 5000 bytes.
             s.Server().BreakTransfers(1000, 1000);
         },
         1, "broke after 5000 bytes (5 attempts)", false},
        {"an older version", [](FeedScene& s) { s.Offer(NewLibrary("3.2.0400"), "3.2.0400"); }, 1,
         "offers version 3.2.0400, which is older than the installed 3.2.0417", false},
        {"the installed version", [](FeedScene& s) { s.Offer(NewLibrary("3.2.0417"), "3.2.0417"); },
         0, "library 3.2.0417 is current", false},
        {"a template that does not parse",
         [](FeedScene& s) { s.Offer(NewLibrary().chopped(40), "3.2.0418"); }, 1,
         "not a well-formed template", false},
        {"a template of another version than announced",
         [](FeedScene& s) { s.Offer(NewLibrary("3.2.0419"), "3.2.0418"); }, 1,
         "carries version 3.2.0419, rules.json announces 3.2.0418", false},
        {"a template without rules",
         [](FeedScene& s) { s.Offer(TemplateBytes("3.2.0418", 0), "3.2.0418"); }, 1,
         "holds no rules", false},
        {"a signed announcement that is not one",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // This rules.json is validly signed with the feed key but has no "file" field.
             // Verification passes, and the error must come from reading the manifest.
             const QByteArray text = "{\"version\": \"3.2.0418\"}";
             WriteFile(s.FeedFile("rules.json"), text);
             WriteFile(s.FeedFile("rules.json.sig"),
                       *rulefeed::SignFeed(TestKeys::Get().feed.privatePem, text));
         },
         1, "rules.json: \"file\"", false},
        {"no feed at the address", [](FeedScene&) {}, 1, "answered 404 Not Found for rules.json",
         false},
        {"a certificate from no trusted CA",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Without a cafile line the test CA is unknown, so the server certificate must be
             // refused.
             s.SetConf("url=" + s.Url() + "\n");
         },
         1, "is not trusted", false},
        {"a certificate from another CA than cafile's",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             s.UseCertificate(TestPki::Get().otherServerCert, TestPki::Get().otherServerKey);
         },
         1, "is not trusted", false},
        {"a server that is down",
         [ca](FeedScene& s) { s.SetConf("url=" + s.ClosedPortUrl() + "\ncafile=" + ca); }, 1,
         "connection refused by 127.0.0.1", false},
        {"a server that hangs",
         [ca](FeedScene& s) {
             // timeout=2 keeps the hanging-server case to about two seconds, not the tool's own
             // wait.
             s.SetConf("url=" + s.SilentServerUrl() + "\ncafile=" + ca + "\ntimeout=2\n");
         },
         1, "no answer from 127.0.0.1", false},
        {"another run going on",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // A lock held by the test must make the pull stop before it touches anything. This is
             // the one case where the lock file is expected to remain afterwards.
             s.HoldLock();
         },
         1, "another update is running", false},
        {"an http:// address",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             s.UsePlainHttp();
             s.SetConf("url=" + s.Url("http") + "\n");
         },
         2, "url must be https://", false},
        {"an http:// mirror allowed",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             s.UsePlainHttp();
             s.SetConf("url=" + s.Url("http") + "\ninsecure_http=1\n");
         },
         0, "library updated from 3.2.0417 to 3.2.0418", true},
        {"an http:// mirror with a bad signature",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Over plain http the signature check still applies, so a tampered signature fails
             // exactly as it does over HTTPS.
             s.Rewrite(s.FeedFile("rules.json.sig"), [](QByteArray& b) { FlipByte(b, 0); });
             s.UsePlainHttp();
             s.SetConf("url=" + s.Url("http") + "\ninsecure_http=1\n");
         },
         1, "signature of rules.json does not verify", false},
        {"an http:// mirror with a changed library",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Over plain http the library's SHA-256 is still compared, so a changed byte is
             // refused.
             s.Rewrite(s.LibraryOnFeed(), [](QByteArray& b) { FlipByte(b, 300); });
             s.UsePlainHttp();
             s.SetConf("url=" + s.Url("http") + "\ninsecure_http=1\n");
         },
         1, "does not match its SHA-256", false},
        {"no feed address",
         [ca](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             s.SetConf("cafile=" + ca + "\n");
         },
         2, "no feed address", false},
        {"no public key of the feed",
         [](FeedScene& s) {
             s.Offer(NewLibrary(), "3.2.0418");
             // Without etc/rulefeed.pub nothing can be verified. The message names the missing
             // file.
             QFile::remove(s.Install() + "/etc/rulefeed.pub");
         },
         2, "etc/rulefeed.pub", false},
    };
    for (const PullCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case keeps one case's rewritten files, locks and config out of the
        // next.
        FeedScene scene;
        c.arrange(scene);
        const ProgramRun run = scene.Pull();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.data();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.data();
        // Each run must append exactly one line, tagged "[auto] ", that carries the same result
        // text as stderr.
        const QList<QByteArray> lines = scene.Log().trimmed().split('\n');
        EXPECT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.last().contains("[auto] ") && lines.last().contains(c.says))
            << lines.last().data();
        // An install keeps the old library as default.template.bak, and the template folder must
        // hold only those two files afterwards.
        if (c.installs) {
            EXPECT_EQ(ReadFile(scene.Installed()), scene.Offered());
            EXPECT_EQ(ReadFile(scene.Installed() + ".bak"), scene.Old());
            EXPECT_EQ(scene.TemplateFolder(),
                      QStringList({"default.template", "default.template.bak"}));
        } else {
            EXPECT_EQ(ReadFile(scene.Installed()), scene.Old());
            EXPECT_FALSE(scene.TemplateFolder().contains("default.template.bak"));
            // The bool converts to 1 only for the held-lock case. In every other case the pull
            // must have removed its own lock file.
            EXPECT_EQ(scene.TemplateFolder().filter(".rulepull.lock").size(),
                      qsizetype(QString(c.what) == "another run going on"));
        }
    }
}

// A transfer that breaks is taken up where it broke, or started again by a server that only
// sends whole files.
TEST(RulePull, ResumesOrRestartsABrokenTransfer) {
    // The same broken download is run against a server that honours byte ranges and one that
    // always sends the whole file.
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "ranges" : "whole files only");
        FeedScene scene;
        scene.Offer(NewLibrary(), "3.2.0418");
        // More than 6000 bytes guarantees that two breaks at 3000 bytes still leave data for a
        // third request.
        ASSERT_GT(scene.Offered().size(), 6000);
        scene.Server().BreakTransfers(2, 3000);
        scene.Server().IgnoreRanges(!ranges);
        const ProgramRun run = scene.Pull();
        EXPECT_EQ(run.exitCode, 0) << run.err.data();
        EXPECT_EQ(ReadFile(scene.Installed()), scene.Offered());
        const QString file = "GET /" + scene.Manifest().file;
        // With ranges, each retry asks for the rest from where the data stopped: 3000, then 6000,
        // and gets 206. Without ranges, each retry gets the whole file again with 200.
        const QStringList again =
            ranges ? QStringList{file + " 206 bytes=3000-", file + " 206 bytes=6000-"}
                   : QStringList{file + " 200", file + " 200"};
        // The full request log also proves rules.json and its signature are fetched once each,
        // before the library, and that there are exactly two retries.
        EXPECT_EQ(
            scene.Served().join(" | ").toStdString(),
            (QStringList{"GET /rules.json 200", "GET /rules.json.sig 200", file + " 200"} + again)
                .join(" | ")
                .toStdString());
    }
}

TEST(RulePull, FindsItsInstallationFromTheBinFolderItWasStartedIn) {
    FeedScene scene;
    scene.Offer(NewLibrary(), "3.2.0418");
    // Only -auto is passed, and the third argument gives the installation's bin folder. The tool
    // has no --app-path here and must find the installation from that folder.
    const ProgramRun run = RunProgram(QStringLiteral(LARKSPUR_BIN_DIR "/rulepull"), {"-auto"},
                                      scene.Install() + "/bin");
    EXPECT_EQ(run.exitCode, 0) << run.err.data();
    EXPECT_EQ(ReadFile(scene.Installed()), scene.Offered());
}

TEST(RulePull, RefusesBadArguments) {
    // --app-path without a value, an extra argument after -auto, and --help must all exit 2 and
    // print the usage text.
    for (const QStringList& args :
         {QStringList{"--app-path"}, QStringList{"-auto", "extra"}, QStringList{"--help"}}) {
        const ProgramRun run = RunProgram(QStringLiteral(LARKSPUR_BIN_DIR "/rulepull"), args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage: rulepull")) << run.err.data();
    }
}

} // namespace
