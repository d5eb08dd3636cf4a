/*
 * Hands each console call on to the form in form_. When no form is attached it does nothing and
 * returns zero, an empty value or null. Web pages go through the replaceable openWebPage function.
 * Companion programs go through startCompanion when it is set, otherwise through the form.
 */
#include "detectors/MainFormConsole.h"

#include "platform/WebPage.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QUrl>

namespace lk {

MainFormConsole::MainFormConsole() {
    // The lk:: qualification picks the free function; unqualified, lookup inside the lambda would
    // find this class's own OpenWebPage member.
    openWebPage = [](const QUrl& url) { return lk::OpenWebPage(url); };
}

MainFormConsole::~MainFormConsole() = default;

quint32 MainFormConsole::SendRequest(quint32 dipHost, qint32 dobj, quint32 type,
                                     const QByteArray& body) {
    return form_ ? form_->Link().SendRequest(dipHost, dobj, type, body) : 0;
}

void MainFormConsole::SetPendingKind(PendingRequest::Kind kind) {
    if (form_)
        form_->Link().SetPendingKind(kind);
}

void MainFormConsole::PostToMain(int number, const DetectorKey& key, qint64 second) {
    // The key is converted with ToMessageKey; second goes into the last argument, with 0 before
    // it.
    if (form_)
        PostWindowMessage(form_, number, ToMessageKey(key), 0, second);
}

void MainFormConsole::SendToMain(int number, const DetectorKey& key, qint64 first) {
    if (form_)
        SendWindowMessage(form_, number, ToMessageKey(key), first);
}

quint32 MainFormConsole::OwnAddress() const {
    return form_ ? form_->Link().BindAddress() : 0;
}

bool MainFormConsole::Linked() const {
    // Registered, not merely connected: the flag is set when the service accepts the
    // registration and cleared on every reconnect and on the loss of the connection.
    return form_ && form_->Link().IsConnected() && form_->Link().detectorInfoStarted;
}

void MainFormConsole::ShowDetectorCount(const QString& text) {
    if (form_)
        form_->StatusPanel(2)->setText(text);
}

void MainFormConsole::SetCurrentDetector(const DetectorKey& key) {
    if (form_)
        form_->SetCurrentDetector(ToMessageKey(key));
}

DetectorKey MainFormConsole::CurrentDetector() const {
    // An empty DetectorKey stands for no attached form.
    return form_ ? FromMessageKey(form_->CurrentDetector()) : DetectorKey{};
}

QString MainFormConsole::AppPath() const {
    return form_ ? form_->AppPath() : QString();
}

const MainActions* MainFormConsole::Actions() const {
    return form_ ? &form_->Actions() : nullptr;
}

void MainFormConsole::WriteSystemLog(int danger, const QString& text) {
    if (form_)
        form_->WriteSystemLog(danger, text);
}

// False when the function has been cleared, otherwise whatever it returns.
bool MainFormConsole::OpenWebPage(const QUrl& url) {
    return openWebPage && openWebPage(url);
}

bool MainFormConsole::StartCompanion(const QString& name) {
    // A set startCompanion takes precedence and receives AppPath(), which is empty when no form is
    // attached.
    if (startCompanion)
        return startCompanion(AppPath(), name);
    return form_ && form_->StartCompanion(name);
}

void MainFormConsole::ShowHelpTopic(int topic) {
    if (form_)
        form_->ShowHelpTopic(topic);
}

// Null when no form is attached.
QWidget* MainFormConsole::DialogParent() const {
    return form_;
}

QObject* MainFormConsole::MainObject() const {
    return form_;
}

} // namespace lk
