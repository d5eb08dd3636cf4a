#pragma once
#include "FeedTestSupport.h"
#include "rulefeed/FeedServer.h"

#include <QLockFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace lk::test {

// An installation with library 3.2.0417 and the feed's public key, a feed folder served over
// HTTPS on a loopback port by a certificate of the test CA, and etc/rulepull.conf pointing at
// it with that CA as cafile.
class FeedScene {
public:
    static constexpr const char* kInstalledVersion = "3.2.0417";

    FeedScene() : server_(FeedFolder()) {
        for (const char* sub : {"etc", "log", "template", "bin"})
            QDir().mkpath(Install() + "/" + sub);
        QDir().mkpath(FeedFolder());
        old_ = TemplateBytes(QString::fromLatin1(kInstalledVersion), 100);
        WriteFile(Installed(), old_);
        WriteFile(Install() + "/etc/rulefeed.pub", TestKeys::Get().feed.publicPem);
        UseCertificate(TestPki::Get().serverCert, TestPki::Get().serverKey);
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &rulefeed::FeedServer::served,
                         [this](const QString& line) { served_.append(line); });
        SetConf("url=" + Url() + "\ncafile=" + TestPki::Get().caCert.toUtf8() + "\ntimeout=20\n");
    }

    QString Install() const { return dir_.filePath("install"); }
    QString FeedFolder() const { return dir_.filePath("feed"); }
    QString Installed() const { return Install() + "/template/default.template"; }
    const QByteArray& Old() const { return old_; }
    const QByteArray& Offered() const { return offered_; }
    const rulefeed::FeedManifest& Manifest() const { return manifest_; }
    rulefeed::FeedServer& Server() { return server_; }
    const QStringList& Served() const { return served_; }

    QByteArray Url(const char* scheme = "https") const {
        return QByteArray(scheme) + "://127.0.0.1:" + QByteArray::number(server_.serverPort()) +
               "/";
    }
    void SetConf(const QByteArray& text) { WriteFile(Install() + "/etc/rulepull.conf", text); }
    void UseCertificate(const QString& cert, const QString& key) {
        QString error;
        const auto tls = rulefeed::FeedServer::LoadTls(cert, key, &error);
        ASSERT_TRUE(tls) << error.toStdString();
        server_.SetTls(*tls);
    }
    void UsePlainHttp() { server_.SetTls(std::nullopt); }

    // Puts a library on the feed, announced as `version` and signed with `key`.
    void Offer(const QByteArray& library, const char* version,
               const QByteArray& key = TestKeys::Get().feed.privatePem) {
        offered_ = library;
        manifest_ = WriteFeed(FeedFolder(), library, QString::fromUtf8(version), key);
    }
    QString FeedFile(const QString& name) const { return FeedFolder() + "/" + name; }
    QString LibraryOnFeed() const { return FeedFile(manifest_.file); }
    void Rewrite(const QString& path, const std::function<void(QByteArray&)>& change) {
        QByteArray bytes = ReadFile(path);
        change(bytes);
        WriteFile(path, bytes);
    }

    // An address where nothing listens, and one where a server takes connections and never
    // says a word.
    // A port that refuses connections: bound for the scene's lifetime but never listening, so
    // no other test can take it meanwhile.
    QByteArray ClosedPortUrl() {
        closed_ = std::make_unique<QTcpSocket>();
        closed_->bind(QHostAddress::LocalHost, 0);
        return "https://127.0.0.1:" + QByteArray::number(closed_->localPort()) + "/";
    }
    QByteArray SilentServerUrl() {
        silent_ = std::make_unique<QTcpServer>();
        silent_->listen(QHostAddress::LocalHost, 0);
        return "https://127.0.0.1:" + QByteArray::number(silent_->serverPort()) + "/";
    }
    // Another run holds the installation's update lock.
    void HoldLock() {
        lock_ = std::make_unique<QLockFile>(Install() + "/template/.rulepull.lock");
        ASSERT_TRUE(lock_->tryLock(0));
    }

    ProgramRun Pull() const {
        return RunProgram(QStringLiteral(LARKSPUR_BIN_DIR "/rulepull"),
                          {"-auto", "--app-path", Install()});
    }
    QStringList TemplateFolder() const {
        return QDir(Install() + "/template").entryList(QDir::Files | QDir::Hidden);
    }
    QByteArray Log() const { return ReadFile(Install() + "/log/rulepull.log"); }

private:
    QTemporaryDir dir_;
    rulefeed::FeedServer server_;
    QByteArray old_;
    QByteArray offered_;
    rulefeed::FeedManifest manifest_;
    QStringList served_;
    std::unique_ptr<QTcpServer> silent_;
    std::unique_ptr<QTcpSocket> closed_;
    std::unique_ptr<QLockFile> lock_;
};

inline QByteArray NewLibrary(const char* version = "3.2.0418") {
    return TemplateBytes(QString::fromUtf8(version), 100);
}

} // namespace lk::test
