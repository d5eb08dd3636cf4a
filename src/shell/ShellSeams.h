#pragma once
#include "shell/ExitQueryDialog.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QUrl;
class QWidget;

namespace lk {

class AlertPane;
class DetectorPane;
class RightsService;
class SystemLogStore;

// The lists the console keeps between runs besides its settings: the machine-name cache, the
// address book, the event filters and the session log writer. Loaded when the main window is
// created, saved or released in the close steps. Every default does nothing.
class ConsoleParts {
public:
    virtual ~ConsoleParts() = default;
    virtual void LoadNameCache() {}
    virtual void LoadEventFilters() {}
    virtual void LoadLogWriter() {}
    virtual void ReleaseAddressBook() {}
    virtual void SaveEventFilters() {}
    virtual void UnloadLogWriter() {}
    virtual void SaveNameCache() {}
};

// Everything the main window reaches outside itself. A member left empty takes the default
// named beside it, so the program sets only what it has and tests set what they script.
struct ShellSeams {
    std::shared_ptr<RightsService> rights; // default: grants everything
    std::shared_ptr<ConsoleParts> parts;   // default: nothing loaded or saved

    // Creates the child windows (widgets without a parent; the frame takes them over).
    // Default: the placeholder windows.
    std::function<DetectorPane*()> makeDetectorPane;
    std::function<AlertPane*()> makeAlertPane;

    // Opens the system log store; nullptr when it fails. Empty: no store at all.
    std::function<std::unique_ptr<SystemLogStore>(const QString& appPath)> openLogStore;
    // Fills the system log view from the store and then logs the console's start. Default:
    // only logs the start.
    std::function<void()> startupWorker;
    // The last update of the rule library; nothing when it cannot be read. Default: the
    // header of \template\default.template.
    std::function<std::optional<QDateTime>(const QString& appPath)> ruleLibraryDate;

    // Starts a companion program of the installation's bin folder. Default: the launcher.
    std::function<bool(const QString& appPath, const QString& name)> startCompanion;
    // Opens a web page. Default: the desktop's browser.
    std::function<bool(const QUrl& url)> openWebPage;
    // The parameter set-up tool has its window open. Default: the program this console started
    // as "cfgdesk" is still running.
    std::function<bool()> setupToolOpen;
    // The save question at exit. Default: the modal dialog.
    std::function<ExitQueryDialog::Choice(QWidget* parent, bool& dontAskAgain)> askSaveDetectors;
    // A tip with a do-not-remind box; true when it was checked. Default: the modal dialog.
    std::function<bool(QWidget* parent, const QString& text)> showTip;

    // The last close step waits this long (for what was sent to go out).
    int exitPauseMs = 1000;
};

} // namespace lk
