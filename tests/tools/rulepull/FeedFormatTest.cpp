// The pieces of the feed that read outside input: rules.json, the HTTP texts, signatures, the
// library check and the tool's configuration.
#include "FeedTestSupport.h"
#include "rulefeed/FeedHttp.h"
#include "rulefeed/LibraryCheck.h"
#include "rulepull/PullConfig.h"

using namespace lk::test;
using rulefeed::ByteRange;
using rulefeed::ContentRange;

namespace {

TEST(FeedManifest, TakesTheFiveKeysAndRefusesValuesOutOfRange) {
    const QByteArray sha(64, 'a');
    const auto json = [&](const QByteArray& version, const QByteArray& file,
                          const QByteArray& sha256, const QByteArray& size,
                          const QByteArray& published, const QByteArray& extra = {}) {
        return "{\"version\": " + version + ", \"file\": " + file + ", \"sha256\": " + sha256 +
               ", \"size\": " + size + ", \"published\": " + published + extra + "}";
    };
    const QByteArray goodSha = '"' + sha + '"';
    struct Case {
        QByteArray text;
        bool ok;
    };
    const Case cases[] = {
        {json("\"3.2.0418\"", "\"rules-1.template\"", goodSha, "165308", "\"2026-12-01\""), true},
        {json("\"3.2.0418\"", "\"r.template\"", '"' + QByteArray(64, 'F') + '"', "1",
              "\"2026-12-01\"", ", \"note\": [1, 2]"),
         true},
        {json("\"3.2\"", "\"r\"", goodSha, "67108864", "\"2026-02-28\""), true},
        // version
        {json("\"\"", "\"r\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("\"" + QByteArray(31, '9') + "\"", "\"r\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("\"3.2\\n0418\"", "\"r\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("3.2", "\"r\"", goodSha, "10", "\"2026-12-01\""), false},
        // file: only a plain name in the feed's folder
        {json("\"3\"", "\"../etc/passwd\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("\"3\"", "\"sub/r.template\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("\"3\"", "\"https://elsewhere/r\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("\"3\"", "\".hidden\"", goodSha, "10", "\"2026-12-01\""), false},
        {json("\"3\"", "\"\"", goodSha, "10", "\"2026-12-01\""), false},
        // sha256
        {json("\"3\"", "\"r\"", '"' + QByteArray(63, 'a') + '"', "10", "\"2026-12-01\""), false},
        {json("\"3\"", "\"r\"", '"' + QByteArray(63, 'a') + "g\"", "10", "\"2026-12-01\""), false},
        // size
        {json("\"3\"", "\"r\"", goodSha, "0", "\"2026-12-01\""), false},
        {json("\"3\"", "\"r\"", goodSha, "-5", "\"2026-12-01\""), false},
        {json("\"3\"", "\"r\"", goodSha, "10.5", "\"2026-12-01\""), false},
        {json("\"3\"", "\"r\"", goodSha, "67108865", "\"2026-12-01\""), false},
        {json("\"3\"", "\"r\"", goodSha, "\"10\"", "\"2026-12-01\""), false},
        {json("\"3\"", "\"r\"", goodSha, "1e300", "\"2026-12-01\""), false},
        // published
        {json("\"3\"", "\"r\"", goodSha, "10", "\"2026-2-30\""), false},
        {json("\"3\"", "\"r\"", goodSha, "10", "\"2026-02-30\""), false},
        {json("\"3\"", "\"r\"", goodSha, "10", "\"2026-12-01T00:00\""), false},
        // not an object
        {"[1]", false},
        {"{\"version\": \"3\"", false},
        {"", false},
    };
    for (const Case& c : cases) {
        QString error;
        const auto m = rulefeed::ParseFeedManifest(c.text, &error);
        EXPECT_EQ(m.has_value(), c.ok) << c.text.data() << " " << error.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(error.startsWith("rules.json: ")) << error.toStdString();
        }
    }
}

TEST(FeedManifest, ReadsBackWhatAPublisherWrites) {
    const rulefeed::FeedManifest m{QStringLiteral("3.2.0418"), QStringLiteral("rules-ab.template"),
                                   QByteArray(64, 'c'), 165308, QDate(2026, 12, 1)};
    EXPECT_EQ(rulefeed::ParseFeedManifest(rulefeed::FeedManifestBytes(m)), m);
    // The hash is kept in lowercase, however it was written.
    const QByteArray upper = "{\"version\":\"1\",\"file\":\"f\",\"sha256\":\"" +
                             QByteArray(64, 'C') + "\",\"size\":3,\"published\":\"2026-01-02\"}";
    EXPECT_EQ(rulefeed::ParseFeedManifest(upper)->sha256, QByteArray(64, 'c'));
}

TEST(FeedHttp, ReadsRangesAndContentRanges) {
    const std::pair<const char*, std::optional<ByteRange>> ranges[] = {
        {"bytes=0-", ByteRange{0, -1}},       {"bytes=5000-", ByteRange{5000, -1}},
        {" bytes=10-19 ", ByteRange{10, 19}}, {"bytes=19-10", std::nullopt},
        {"bytes=-500", std::nullopt}, // a suffix: the whole file is sent instead
        {"bytes=0-1,5-6", std::nullopt},      {"items=0-", std::nullopt},
        {"bytes=x-", std::nullopt},           {"bytes=9999999999999999-", std::nullopt},
    };
    for (const auto& [text, want] : ranges)
        EXPECT_EQ(rulefeed::ParseRange(text), want) << text;

    const std::pair<const char*, std::optional<ContentRange>> contentRanges[] = {
        {"bytes 5000-165307/165308", ContentRange{5000, 165307, 165308}},
        {"bytes 0-0/*", ContentRange{0, 0, -1}},
        {"bytes 5-4/10", std::nullopt},
        {"bytes 5-10/10", std::nullopt}, // past the end
        {"bytes */10", std::nullopt},
        {"bytes 5-9", std::nullopt},
        {"5-9/10", std::nullopt},
    };
    for (const auto& [text, want] : contentRanges)
        EXPECT_EQ(rulefeed::ParseContentRange(text), want) << text;
}

TEST(FeedHttp, ARequestNamesOnlyPlainFilesOfTheFolder) {
    struct Case {
        const char* head;
        bool parsed;
        bool validPath;
        const char* file;
        std::optional<ByteRange> range;
    };
    const Case cases[] = {
        {"GET /rules.json HTTP/1.1\r\nHost: x", true, true, "rules.json", std::nullopt},
        {"GET /rules.json?x=1 HTTP/1.1", true, true, "rules.json", std::nullopt},
        {"GET /lib.template HTTP/1.1\r\nrange: bytes=7-", true, true, "lib.template",
         ByteRange{7, -1}},
        {"HEAD / HTTP/1.0", true, true, "", std::nullopt},
        {"GET /../etc/passwd HTTP/1.1", true, false, "", std::nullopt},
        {"GET /%2e%2e/x HTTP/1.1", true, false, "", std::nullopt},
        {"GET /a/b HTTP/1.1", true, false, "", std::nullopt},
        {"GET /.rulepull.lock HTTP/1.1", true, false, "", std::nullopt},
        {"GET rules.json HTTP/1.1", true, false, "", std::nullopt},
        {"GET /rules.json HTTP/2", false, false, "", std::nullopt},
        {"get /rules.json HTTP/1.1", false, false, "", std::nullopt},
        {"GET /rules.json", false, false, "", std::nullopt},
        {"GET /rules.json HTTP/1.1\r\nno colon here", false, false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto head = rulefeed::ParseRequestHead(c.head);
        ASSERT_EQ(head.has_value(), c.parsed) << c.head;
        if (!head)
            continue;
        EXPECT_EQ(head->validPath, c.validPath) << c.head;
        EXPECT_EQ(head->fileName, QString::fromLatin1(c.file)) << c.head;
        EXPECT_EQ(head->range, c.range) << c.head;
    }
}

TEST(FeedSignature, OnlyTheFeedKeyOverTheExactBytesVerifies) {
    const TestKeys& keys = TestKeys::Get();
    const QByteArray message = "{\"version\": \"3.2.0418\"}\n";
    const QByteArray signature = *rulefeed::SignFeed(keys.feed.privatePem, message);
    ASSERT_EQ(signature.size(), rulefeed::kSignatureBytes);
    QByteArray flipped = signature;
    flipped[10] = char(flipped[10] ^ 0x01);
    const QByteArray serverKey = ReadFile(TestPki::Get().serverKey); // an EC key
    struct Case {
        const char* what;
        QByteArray publicPem, message, signature;
        bool ok;
    };
    const Case cases[] = {
        {"good", keys.feed.publicPem, message, signature, true},
        {"one bit of the signature", keys.feed.publicPem, message, flipped, false},
        {"one more byte of message", keys.feed.publicPem, message + ' ', signature, false},
        {"another key", keys.other.publicPem, message, signature, false},
        {"signature cut", keys.feed.publicPem, message, signature.left(63), false},
        {"signature longer", keys.feed.publicPem, message, signature + 'x', false},
        {"the private key as public", keys.feed.privatePem, message, signature, false},
        {"not an Ed25519 key", serverKey, message, signature, false},
        {"no key", QByteArray(), message, signature, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rulefeed::VerifyFeed(c.publicPem, c.message, c.signature), c.ok) << c.what;
    QString error;
    EXPECT_FALSE(rulefeed::SignFeed(serverKey, message, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The format is the standard one: a signature made by the openssl program over the same bytes
// verifies, and ours verifies with the openssl program.
TEST(FeedSignature, AgreesWithTheOpensslProgram) {
    QTemporaryDir dir;
    const QString key = dir.filePath("k.pem"), pub = dir.filePath("k.pub");
    const QString message = dir.filePath("rules.json"), sig = dir.filePath("rules.json.sig");
    const QByteArray text = "{\"version\": \"9\", \"x\": \"\xe8\xa7\x84\xe5\x88\x99\"}";
    WriteFile(message, text);
    Openssl({"genpkey", "-algorithm", "ed25519", "-out", key});
    Openssl({"pkey", "-in", key, "-pubout", "-out", pub});
    Openssl({"pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", message, "-out", sig});
    EXPECT_TRUE(rulefeed::VerifyFeed(ReadFile(pub), text, ReadFile(sig)));
    EXPECT_FALSE(rulefeed::VerifyFeed(TestKeys::Get().feed.publicPem, text, ReadFile(sig)));

    WriteFile(sig, *rulefeed::SignFeed(ReadFile(key), text));
    Openssl(
        {"pkeyutl", "-verify", "-rawin", "-pubin", "-inkey", pub, "-in", message, "-sigfile", sig});
}

TEST(LibraryCheck, AcceptsOnlyAWholeTemplateWithAVersionAndRules) {
    const QByteArray noVersion = Utf16File(
        "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n<modelname value=\"d\" />\r\n"
        "<rule id=\"10000\" msg=\"m\" />\r\n</root>");
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
        const char* version;
    };
    const Case cases[] = {
        {"good", TemplateBytes("3.2.0418"), true, "3.2.0418"},
        {"30 characters", TemplateBytes(QString(30, '7')), true, "777777777777777777777777777777"},
        {"31 characters may have been cut", TemplateBytes(QString(40, '7')), false, nullptr},
        {"cut short", TemplateBytes("3.2.0418").chopped(20), false, nullptr},
        {"not XML", "version 3.2.0418", false, nullptr},
        {"no rules", TemplateBytes("3.2.0418", 0), false, nullptr},
        {"no version", noVersion, false, nullptr},
        {"UTF-8 document", "<root><rulever value=\"5\"/><rule id=\"10000\" msg=\"m\"/></root>",
         true, "5"},
    };
    for (const Case& c : cases) {
        const rulefeed::LibraryCheck check = rulefeed::CheckLibrary(c.bytes);
        EXPECT_EQ(check.ok, c.ok) << c.what << ": " << check.error.toStdString();
        EXPECT_EQ(check.error.isEmpty(), c.ok) << c.what;
        if (c.version) {
            EXPECT_EQ(check.version, QString::fromUtf8(c.version)) << c.what;
        }
    }
}

TEST(LibraryCheck, VersionsSortByteWiseAsTheConsoleComparesThem) {
    struct Case {
        const char* offered;
        const char* installed;
        bool newer;
    };
    const Case cases[] = {
        {"3.2.0418", "3.2.0417", true},  {"3.2.0417", "3.2.0417", false},
        {"3.2.0400", "3.2.0417", false}, {"3.10", "3.9", false}, // "1" sorts before "9"
        {"3.2.0417a", "3.2.0417", true}, {"1.0", "", true},
        {"规则2", "规则1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            rulefeed::IsNewerVersion(QString::fromUtf8(c.offered), QString::fromUtf8(c.installed)),
            c.newer)
            << c.offered << " over " << c.installed;
}

TEST(PullConfig, TakesAnHttpsFeedAndRefusesWhatCannotBeUsed) {
    QTemporaryDir install;
    WriteFile(install.filePath("etc/ca.pem"), ReadFile(TestPki::Get().caCert));
    WriteFile(install.filePath("etc/junk.pem"), "not a certificate");
    struct Case {
        QByteArray text;
        bool ok;
        const char* base; // the base address when ok
    };
    const Case cases[] = {
        {"url=https://feed.example/rules/\n", true, "https://feed.example/rules/"},
        {"# mirror\n url = https://feed.example:8443/rules \ncafile=etc/ca.pem\n", true,
         "https://feed.example:8443/rules/"},
        {"url=https://feed.example/\nproxy=http://proxy.example:3128\ntimeout=5\nsource=x\n", true,
         "https://feed.example/"},
        {"url=https://feed.example/\nproxy=socks5://127.0.0.1:1080\n", true,
         "https://feed.example/"},
        {"url=http://mirror.local/\ninsecure_http=1\n", true, "http://mirror.local/"},
        {"url=http://mirror.local/\n", false, nullptr},
        {"url=http://mirror.local/\ninsecure_http=0\n", false, nullptr},
        {"url=http://mirror.local/\ninsecure_http=yes\n", false, nullptr},
        {"url=ftp://feed.example/\n", false, nullptr},
        {"url=file:///etc/\n", false, nullptr},
        {"url=https:///rules/\n", false, nullptr},
        {"url=https://user:secret@feed.example/\n", false, nullptr},
        {"source=../updates\n", false, nullptr},
        {"", false, nullptr},
        {"url=https://feed.example/\ncafile=etc/missing.pem\n", false, nullptr},
        {"url=https://feed.example/\ncafile=etc/junk.pem\n", false, nullptr},
        {"url=https://feed.example/\nproxy=feed.example:3128\n", false, nullptr},
        {"url=https://feed.example/\nproxy=http://proxy.example\n", false, nullptr},
        {"url=https://feed.example/\ntimeout=0\n", false, nullptr},
        {"url=https://feed.example/\ntimeout=601\n", false, nullptr},
    };
    for (const Case& c : cases) {
        QString error;
        const auto config = rulepull::ParsePullConfig(c.text, install.path(), &error);
        ASSERT_EQ(config.has_value(), c.ok) << c.text.data() << " " << error.toStdString();
        if (config)
            EXPECT_EQ(config->base.toString(), QString::fromLatin1(c.base)) << c.text.data();
        else
            EXPECT_TRUE(error.startsWith("etc/rulepull.conf: ")) << error.toStdString();
    }
    QString error;
    const auto full = rulepull::ParsePullConfig(
        "url=https://f.example/\ncafile=etc/ca.pem\nproxy=http://p.example:3128\ntimeout=7\n",
        install.path(), &error);
    ASSERT_TRUE(full) << error.toStdString();
    EXPECT_EQ(full->caCertificates, QSslCertificate::fromPath(TestPki::Get().caCert));
    EXPECT_EQ(full->proxy->hostName(), "p.example");
    EXPECT_EQ(full->proxy->port(), 3128);
    EXPECT_EQ(full->timeoutSeconds, 7);
}

} // namespace
