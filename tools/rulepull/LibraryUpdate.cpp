/*
 * Drives one networked update as a chain of event-loop steps that share one FeedFetch. Start reads
 * the config and public key, takes a lock in the template folder and fetches the manifest.
 * FetchSignature then fetches its signature. CheckAnnouncement verifies and parses the manifest
 * and fetches the library. CheckAndInstall checks the library and installs it. Each step makes a
 * single-shot connection from the fetch's finished signal to the next step before starting the
 * fetch. Finish ends the run from any step, from the run timer or from Cancel; it releases the
 * lock and emits finished once.
 */
#include "rulepull/LibraryUpdate.h"

#include "rulefeed/FeedSignature.h"
#include "rulefeed/LibraryCheck.h"
#include "rulepull/FeedFetch.h"
#include "rulepull/LibraryInstall.h"
#include "rules/files/TemplateList.h"

#include <QFileInfo>
#include <QNetworkAccessManager>

namespace rulepull {

LibraryUpdate::LibraryUpdate(QString appPath, QObject* parent)
    : QObject(parent), appPath_(std::move(appPath)) {
    // This single-shot timer bounds the whole run. It is started only once the fetch is set up,
    // and stopped in Finish.
    runLimit_.setSingleShot(true);
    runLimit_.setInterval(kRunLimitMs);
    connect(&runLimit_, &QTimer::timeout, this, [this] {
        Finish(PullResult::Kind::Failed,
               QStringLiteral("the update took longer than %1 minutes").arg(kRunLimitMs / 60000));
    });
}

LibraryUpdate::~LibraryUpdate() = default;

void LibraryUpdate::Start() {
    // A second Start does nothing, even after the run has finished, so one object serves one run.
    if (started_)
        return;
    started_ = true;
    QString error;
    const std::optional<PullConfig> config = ReadPullConfig(appPath_, &error);
    if (!config)
        return Finish(PullResult::Kind::BadConfig, error);
    config_ = *config;
    const std::optional<QByteArray> key = ReadFeedPublicKey(appPath_, &error);
    if (!key)
        return Finish(PullResult::Kind::BadConfig, error);
    publicKey_ = *key;

    const QString folder = lk::TemplateFolder(appPath_);
    if (!QFileInfo(folder).isDir())
        return Finish(PullResult::Kind::Failed, QStringLiteral("no template folder ") + folder);
    // One run at a time: the scheduler's and the operator's may meet.
    lock_ = std::make_unique<QLockFile>(folder + QStringLiteral("/.rulepull.lock"));
    lock_->setStaleLockTime(0);
    // tryLock(0) makes one attempt without waiting, so while another run holds the lock this one
    // fails at once.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return Finish(PullResult::Kind::Failed, QStringLiteral("another update is running"));
    }
    // The installed version is read while the lock is held, and is compared with the offered one
    // later.
    result_.installed = InstalledVersion(appPath_);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Configured CA certificates replace the default list rather than adding to it; with none
    // configured, the default list stays.
    if (!config_.caCertificates.isEmpty())
        tls.setCaCertificates(config_.caCertificates);
    network_ = std::make_unique<QNetworkAccessManager>();
    network_->setProxy(config_.proxy.value_or(QNetworkProxy(QNetworkProxy::NoProxy)));
    network_->setCookieJar(nullptr);
    // The fetch is parented to this object, and the timeout is converted from seconds to
    // milliseconds, so 30 gives 30000.
    fetch_ = new FeedFetch(*network_, tls, config_.timeoutSeconds * 1000, this);
    runLimit_.start();

    emit stageChanged(Stage::Announcement);
    // A single-shot connection fires once, so each step connects the next step before starting its
    // fetch. The manifest is fetched without resume.
    connect(fetch_, &FeedFetch::finished, this, &LibraryUpdate::FetchSignature,
            Qt::SingleShotConnection);
    fetch_->Start(config_.base.resolved(QUrl(QString::fromLatin1(rulefeed::kManifestName))),
                  rulefeed::kMaxManifestBytes, false);
}

void LibraryUpdate::FetchSignature() {
    if (done_)
        return;
    if (!fetch_->Ok())
        return Finish(PullResult::Kind::Failed, fetch_->Error());
    // The manifest bytes are copied out because the next Start clears the fetch's buffer.
    manifestBytes_ = fetch_->Bytes();
    connect(fetch_, &FeedFetch::finished, this, &LibraryUpdate::CheckAnnouncement,
            Qt::SingleShotConnection);
    fetch_->Start(config_.base.resolved(QUrl(QString::fromLatin1(rulefeed::kSignatureName))),
                  rulefeed::kSignatureBytes, false);
}

void LibraryUpdate::CheckAnnouncement() {
    if (done_)
        return;
    if (!fetch_->Ok()) {
        // The signature fetch is limited to kSignatureBytes, so an oversized file shows as
        // TooLarge and is reported as not a signature.
        return Finish(PullResult::Kind::Failed,
                      fetch_->TooLarge()
                          ? QStringLiteral("rules.json.sig is not a 64-byte signature")
                          : fetch_->Error());
    }
    // A shorter file stays within the limit but fails here, because the signature must be exactly
    // kSignatureBytes long.
    if (fetch_->Bytes().size() != rulefeed::kSignatureBytes)
        return Finish(PullResult::Kind::Failed,
                      QStringLiteral("rules.json.sig is not a 64-byte signature"));
    // The signature is checked over the raw manifest bytes before they are parsed, so nothing from
    // an unverified manifest is used.
    if (!rulefeed::VerifyFeed(publicKey_, manifestBytes_, fetch_->Bytes()))
        return Finish(PullResult::Kind::Failed,
                      QStringLiteral("the signature of rules.json does not verify with "
                                     "etc/rulefeed.pub"));
    QString error;
    const std::optional<rulefeed::FeedManifest> manifest =
        rulefeed::ParseFeedManifest(manifestBytes_, &error);
    if (!manifest)
        return Finish(PullResult::Kind::Failed, error);
    manifest_ = *manifest;
    result_.offered = manifest_.version;
    // IsNewerVersion is strict, so without this check an equal version would be reported as older
    // instead of up to date.
    if (manifest_.version == result_.installed)
        return Finish(PullResult::Kind::UpToDate);
    if (!rulefeed::IsNewerVersion(manifest_.version, result_.installed))
        return Finish(PullResult::Kind::Failed,
                      QStringLiteral("the feed offers version ") + manifest_.version +
                          QStringLiteral(", which is older than the installed ") +
                          result_.installed);

    emit stageChanged(Stage::Library);
    emit progress(0, manifest_.size);
    // This connection is not single-shot; it stays on the fetch until Finish disconnects
    // everything from this object.
    connect(fetch_, &FeedFetch::progress, this,
            [this](qint64 received) { emit progress(received, manifest_.size); });
    connect(fetch_, &FeedFetch::finished, this, &LibraryUpdate::CheckAndInstall,
            Qt::SingleShotConnection);
    // The library is resolved against the base URL and fetched as resumable, with the announced
    // size as its byte limit.
    fetch_->Start(config_.base.resolved(QUrl(manifest_.file)), manifest_.size, true);
}

void LibraryUpdate::CheckAndInstall() {
    if (done_)
        return;
    if (!fetch_->Ok())
        return Finish(
            PullResult::Kind::Failed,
            fetch_->TooLarge()
                ? manifest_.file +
                      QStringLiteral(" is larger than the announced %1 bytes").arg(manifest_.size)
                : fetch_->Error());
    const QByteArray library = fetch_->Bytes();
    emit stageChanged(Stage::Checking);
    // A file shorter than announced passes the fetch's limit but fails here. The SHA-256, template
    // and version checks follow, each before any install.
    if (library.size() != manifest_.size)
        return Finish(PullResult::Kind::Failed,
                      manifest_.file + QStringLiteral(" has %1 bytes, rules.json announces %2")
                                           .arg(library.size())
                                           .arg(manifest_.size));
    if (rulefeed::Sha256Hex(library) != manifest_.sha256)
        return Finish(PullResult::Kind::Failed,
                      manifest_.file + QStringLiteral(" does not match its SHA-256 in rules.json"));
    // The bytes are read through a temporary file by the template readers, and the version inside
    // must equal the announced one.
    const rulefeed::LibraryCheck check = rulefeed::CheckLibrary(library);
    if (!check.ok)
        return Finish(PullResult::Kind::Failed,
                      manifest_.file + QStringLiteral(": ") + check.error);
    if (check.version != manifest_.version)
        return Finish(PullResult::Kind::Failed,
                      manifest_.file + QStringLiteral(" carries version ") + check.version +
                          QStringLiteral(", rules.json announces ") + manifest_.version);

    emit stageChanged(Stage::Installing);
    if (const std::optional<QString> error = InstallLibrary(appPath_, library))
        return Finish(PullResult::Kind::Failed, *error);
    Finish(PullResult::Kind::Updated);
}

void LibraryUpdate::Cancel() {
    // Before Start, or after the run has ended, there is nothing to cancel.
    if (!started_ || done_)
        return;
    Finish(PullResult::Kind::Failed, QStringLiteral("cancelled by the operator"));
}

void LibraryUpdate::Finish(PullResult::Kind kind, const QString& reason) {
    if (done_)
        return;
    done_ = true;
    runLimit_.stop();
    // Disconnecting before Abort stops the finished signal that the aborted fetch still emits from
    // reaching the next step's slot.
    if (fetch_)
        fetch_->disconnect(this);
    if (fetch_)
        fetch_->Abort();
    // Releasing the lock lets another run start. result_ keeps the installed and offered versions
    // filled in by earlier steps.
    lock_.reset();
    result_.kind = kind;
    result_.reason = reason;
    emit finished(result_);
}

} // namespace rulepull
