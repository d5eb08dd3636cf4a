#pragma once
#include "detectors/DetectorConsole.h"

#include <QPointer>
#include <functional>

namespace lk {

class MainWindow;

// The detector window's and the detector commands' view of the console's main window.
class MainWindowConsole : public DetectorConsole {
public:
    MainWindowConsole();
    ~MainWindowConsole() override;

    void Attach(MainWindow* window) { window_ = window; }
    MainWindow* Window() const { return window_; }

    quint32 SendRequest(quint32 dipHost, qint32 dobj, quint32 type,
                        const QByteArray& body) override;
    void SetPendingKind(PendingRequest::Kind kind) override;
    void PostToMain(int number, const DetectorKey& key, qint64 second = 0) override;
    void SendToMain(int number, const DetectorKey& key, qint64 first = 0) override;
    quint32 OwnAddress() const override;
    bool Linked() const override;
    void ShowDetectorCount(const QString& text) override;
    void SetCurrentDetector(const DetectorKey& key) override;
    DetectorKey CurrentDetector() const override;
    QString AppPath() const override;
    const MainActions* Actions() const override;
    void WriteSystemLog(int danger, const QString& text) override;
    bool OpenWebPage(const QUrl& url) override;
    bool StartCompanion(const QString& name) override;
    void ShowHelpTopic(int topic) override;
    QWidget* DialogParent() const override;
    QObject* MainObject() const override;

    // Where web pages and companion programs go (tests replace them).
    std::function<bool(const QUrl&)> openWebPage;
    // Tests replace the start; by default the main window starts the program and reports failures.
    std::function<bool(const QString& appPath, const QString& name)> startCompanion;

private:
    QPointer<MainWindow> window_;
};

} // namespace lk
