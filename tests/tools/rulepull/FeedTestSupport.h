#pragma once
// Shared pieces of the feed tests: libraries in the template form, a throwaway PKI made with the
// openssl program, and feeds published into a folder.
#include "rulefeed/FeedManifest.h"
#include "rulefeed/FeedSignature.h"
#include "shell/WidgetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk::test {

// Widgets tests share the binary: the QApplication comes before any test.
inline const auto* const kFeedTestsApp =
    ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

// A file in the console's UTF-16 form: byte-order mark, then the text.
inline QByteArray Utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// A library in the template form the console writes (UTF-16 with BOM), with `rules` rules.
inline QByteArray TemplateBytes(const QString& version, int rules = 2) {
    QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                                  "<rulever value=\"%1\" />\r\n"
                                  "<lastupdate value=\"2026-11-20 9:30:00\" />\r\n"
                                  "<modelname value=\"default\" />\r\n")
                       .arg(version);
    for (int i = 0; i < rules; ++i)
        text += QStringLiteral("<rule id=\"%1\" action=\"1\" active=\"1\" group=\"1\" "
                               "text=\"dGNw\" msg=\"规则 %1\" />\r\n")
                    .arg(10000 + i);
    text += QStringLiteral("</root>");
    return Utf16File(text);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (generous limit) while the test's own servers keep serving.
inline ProgramRun RunProgram(const QString& program, const QStringList& args,
                             const QString& workDir = {}, int limitMs = 60000) {
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LARKSPUR_APP_PATH"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(limitMs))
        return {};
    process.closeWriteChannel();
    WaitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

inline void Openssl(const QStringList& args) {
    const ProgramRun run = RunProgram(QStringLiteral("openssl"), args);
    ASSERT_EQ(run.exitCode, 0) << args.join(' ').toStdString() << "\n" << run.err.data();
}

// Two throwaway certificate authorities and, from the first, a certificate for 127.0.0.1.
struct TestPki {
    QTemporaryDir dir;
    QString caCert, serverCert, serverKey;
    QString otherCaCert, otherServerCert, otherServerKey; // a server the first CA never vouched for

    static const TestPki& Get() {
        static TestPki* pki = [] {
            auto* p = new TestPki;
            p->Make();
            return p;
        }();
        return *pki;
    }

private:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void MakeCa(const QString& cert, const QString& key, const QString& name) {
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name});
    }
    void MakeServer(const QString& caCert, const QString& caKey, const QString& cert,
                    const QString& key) {
        const QString csr = cert + ".csr";
        Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 key, "-out", csr, "-subj", "/CN=127.0.0.1"});
        Openssl({"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
                 "-out", cert, "-days", "2", "-extfile", Path("server.ext")});
    }
    void Make() {
        ASSERT_TRUE(dir.isValid());
        WriteFile(Path("server.ext"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n");
        caCert = Path("ca.pem");
        serverCert = Path("server.pem");
        serverKey = Path("server.key");
        otherCaCert = Path("other-ca.pem");
        otherServerCert = Path("other-server.pem");
        otherServerKey = Path("other-server.key");
        MakeCa(caCert, Path("ca.key"), "Feed Test CA");
        MakeServer(caCert, Path("ca.key"), serverCert, serverKey);
        MakeCa(otherCaCert, Path("other-ca.key"), "Other Test CA");
        MakeServer(otherCaCert, Path("other-ca.key"), otherServerCert, otherServerKey);
    }
};

// Two feed key pairs, made once: the feed's own and a stranger's.
struct TestKeys {
    rulefeed::FeedKeyPair feed;
    rulefeed::FeedKeyPair other;
    static const TestKeys& Get() {
        static const TestKeys keys{*rulefeed::GenerateFeedKeyPair(),
                                   *rulefeed::GenerateFeedKeyPair()};
        return keys;
    }
};

// Writes a feed into `folder` as a publisher would, from any bytes and any announcement: the
// tests make feeds that the real publisher refuses to make.
inline rulefeed::FeedManifest
WriteFeed(const QString& folder, const QByteArray& library, const QString& version,
          const QByteArray& privatePem = TestKeys::Get().feed.privatePem) {
    rulefeed::FeedManifest m;
    m.version = version;
    m.file = QStringLiteral("lib-%1.template")
                 .arg(QString::fromLatin1(rulefeed::Sha256Hex(library).left(8)));
    m.sha256 = rulefeed::Sha256Hex(library);
    m.size = library.size();
    m.published = QDate(2026, 12, 1);
    const QByteArray manifest = rulefeed::FeedManifestBytes(m);
    WriteFile(folder + "/" + m.file, library);
    WriteFile(folder + "/rules.json", manifest);
    WriteFile(folder + "/rules.json.sig", *rulefeed::SignFeed(privatePem, manifest));
    return m;
}

} // namespace lk::test
