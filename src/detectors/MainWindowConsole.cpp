/*
 * Hands each console call on to the attached main window. When there is none it does nothing and
 * returns zero, an empty value or null. window_ is a QPointer, so it reads as null once the window
 * is destroyed, and every guard also covers a closed window. Web pages go through openWebPage, and
 * companion programs through startCompanion when it is set, otherwise through the window.
 */
#include "detectors/MainWindowConsole.h"

#include "platform/WebPage.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QUrl>

namespace lk {

MainWindowConsole::MainWindowConsole() {
    // The lk:: qualification picks the free function; unqualified, lookup inside the lambda would
    // find this class's own OpenWebPage member.
    openWebPage = [](const QUrl& url) { return lk::OpenWebPage(url); };
}

MainWindowConsole::~MainWindowConsole() = default;

quint32 MainWindowConsole::SendRequest(quint32 dipHost, qint32 dobj, quint32 type,
                                       const QByteArray& body) {
    return window_ ? window_->Link().SendRequest(dipHost, dobj, type, body) : 0;
}

void MainWindowConsole::SetPendingKind(PendingRequest::Kind kind) {
    if (window_)
        window_->Link().SetPendingKind(kind);
}

void MainWindowConsole::PostToMain(int number, const DetectorKey& key, qint64 second) {
    // The key is converted with ToMessageKey; second goes into the last argument, with 0 before
    // it.
    if (window_)
        PostWindowMessage(window_, number, ToMessageKey(key), 0, second);
}

void MainWindowConsole::SendToMain(int number, const DetectorKey& key, qint64 first) {
    if (window_)
        SendWindowMessage(window_, number, ToMessageKey(key), first);
}

quint32 MainWindowConsole::OwnAddress() const {
    return window_ ? window_->Link().BindAddress() : 0;
}

bool MainWindowConsole::Linked() const {
    // Registered, not merely connected: the flag is set when the service accepts the
    // registration and cleared on every reconnect and on the loss of the connection.
    return window_ && window_->Link().IsConnected() && window_->Link().detectorInfoStarted;
}

void MainWindowConsole::ShowDetectorCount(const QString& text) {
    if (window_)
        window_->StatusPanel(2)->setText(text);
}

void MainWindowConsole::SetCurrentDetector(const DetectorKey& key) {
    if (window_)
        window_->SetCurrentDetector(ToMessageKey(key));
}

DetectorKey MainWindowConsole::CurrentDetector() const {
    // An empty DetectorKey stands for no window.
    return window_ ? FromMessageKey(window_->CurrentDetector()) : DetectorKey{};
}

QString MainWindowConsole::AppPath() const {
    return window_ ? window_->AppPath() : QString();
}

const MainActions* MainWindowConsole::Actions() const {
    return window_ ? &window_->Actions() : nullptr;
}

void MainWindowConsole::WriteSystemLog(int danger, const QString& text) {
    if (window_)
        window_->WriteSystemLog(danger, text);
}

bool MainWindowConsole::OpenWebPage(const QUrl& url) {
    // False when the function has been cleared, otherwise whatever it returns.
    return openWebPage && openWebPage(url);
}

bool MainWindowConsole::StartCompanion(const QString& name) {
    // A set startCompanion takes precedence and receives AppPath(), which is empty when there is
    // no window.
    if (startCompanion)
        return startCompanion(AppPath(), name);
    return window_ && window_->StartCompanion(name);
}

void MainWindowConsole::ShowHelpTopic(int topic) {
    if (window_)
        window_->ShowHelpTopic(topic);
}

QWidget* MainWindowConsole::DialogParent() const {
    return window_;
}

QObject* MainWindowConsole::MainObject() const {
    return window_;
}

} // namespace lk
