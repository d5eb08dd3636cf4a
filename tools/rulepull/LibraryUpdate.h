#pragma once
#include "rulefeed/FeedManifest.h"
#include "rulepull/PullConfig.h"
#include "rulepull/PullResult.h"

#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <memory>

class QNetworkAccessManager;

namespace rulepull {

class FeedFetch;

// One update run of an installation's rule library from its feed: fetch rules.json and its
// signature, check the signature with etc/rulefeed.pub, refuse a version that does not sort
// after the installed one, fetch the library, check its size, SHA-256 and that it is a
// well-formed template of the announced version, then install it. Every failure leaves the
// installed library as it was. Runs in the event loop; `finished` comes exactly once.
class LibraryUpdate : public QObject {
    Q_OBJECT
public:
    enum class Stage { Announcement, Library, Checking, Installing };
    // However slowly a server sends, a run ends after this.
    static constexpr int kRunLimitMs = 15 * 60 * 1000;

    explicit LibraryUpdate(QString appPath, QObject* parent = nullptr);
    ~LibraryUpdate() override;

    void Start();
    // Ends the run at once (nothing is installed unless it already was).
    void Cancel();

    bool Running() const { return started_ && !done_; }
    const PullResult& Result() const { return result_; }

signals:
    void stageChanged(rulepull::LibraryUpdate::Stage stage);
    // Bytes of the library received so far, of `total`.
    void progress(qint64 received, qint64 total);
    void finished(const rulepull::PullResult& result);

private:
    void FetchSignature();
    void CheckAnnouncement();
    void CheckAndInstall();
    void Finish(PullResult::Kind kind, const QString& reason = {});

    QString appPath_;
    PullConfig config_;
    QByteArray publicKey_;
    rulefeed::FeedManifest manifest_;
    QByteArray manifestBytes_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QNetworkAccessManager> network_;
    FeedFetch* fetch_ = nullptr;
    QTimer runLimit_;
    PullResult result_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace rulepull
