// The console's entry point: start-up in its fixed order, then the main window's event loop.
#include "accounts/OperatorAccounts.h"
#include "alerts/AddressBook.h"
#include "alerts/AddressBookEditor.h"
#include "alerts/AlertDetails.h"
#include "alerts/AlertParts.h"
#include "alerts/AlertWindow.h"
#include "alerts/CustomWinCommands.h"
#include "alerts/EventFilter.h"
#include "alerts/NameCache.h"
#include "app/AlertArchiveSink.h"
#include "detectors/DetectorWiring.h"
#include "detectors/MainWindowConsole.h"
#include "logging/ArchiveConf.h"
#include "logging/LogDatabaseNotices.h"
#include "logging/SessionLogCommands.h"
#include "logging/SessionLogParts.h"
#include "logging/StartupLogStore.h"
#include "messaging/Addresses.h"
#include "messaging/MessageCatalog.h"
#include "platform/AppFile.h"
#include "platform/AppPath.h"
#include "platform/DebugLog.h"
#include "platform/GuardedApplication.h"
#include "platform/HostNameLookup.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "public/ConsoleDateTime.h"
#include "rules/update/RuleCommands.h"
#include "rules/upgrade/RuleUpgradeCommands.h"
#include "shell/AboutDialog.h"
#include "shell/ClassConf.h"
#include "shell/IconTheme.h"
#include "shell/MainWindow.h"
#include "shell/QtMessageBox.h"
#include "shell/RightsService.h"
#include "shell/SplashScreen.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kTitle = "岚镜中央控制台";

struct Options {
    QString appPath;
    quint16 toiPort = lk::DetectorLink::kMessageServicePort;
    QString loginUser;
    QString passwordFile;
};

// Reads the command line; exits for --help, --version and malformed options.
Options ParseCommandLine(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kTitle));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption appPath(QStringLiteral("app-path"),
                                     QStringLiteral("Installation directory."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption toiPort(QStringLiteral("toi-port"),
                                     QStringLiteral("Port of the message service on 127.0.0.1."),
                                     QStringLiteral("N"));
    const QCommandLineOption loginUser(QStringLiteral("login-user"),
                                       QStringLiteral("Log in as NAME without the dialog."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the password for --login-user."),
        QStringLiteral("FILE"));
    parser.addOptions({appPath, toiPort, loginUser, passwordFile});
    parser.process(app);

    Options options;
    options.appPath = parser.value(appPath);
    if (parser.isSet(toiPort)) {
        bool ok = false;
        const uint port = parser.value(toiPort).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            std::fprintf(stderr, "larkspur-console: --toi-port needs a port number\n");
            std::exit(2);
        }
        options.toiPort = quint16(port);
    }
    options.loginUser = parser.value(loginUser);
    options.passwordFile = parser.value(passwordFile);
    if (options.loginUser.isEmpty() != options.passwordFile.isEmpty()) {
        std::fprintf(stderr, "larkspur-console: --login-user and --password-file go together\n");
        std::exit(2);
    }
    return options;
}

void Warn(const QString& text) {
    lk::MessageBox::Current().Show(QString::fromUtf8(lk::MessageCatalog::kCaption), text,
                                   lk::MessageBox::Icon::Exclamation, lk::MessageBox::Ok);
}

// How the log database's worker runs: the archive's settings from \etc\archive.conf and the
// console's own address (class.conf "bindip") for the archive's "console" column.
lk::LogWorkerOptions LogOptions(const QString& appDir) {
    QStringList problems;
    const lk::ArchiveSettings archive =
        lk::ArchiveConf::Read(lk::AppFile(appDir, lk::InstallPaths::kArchiveConf), &problems);
    for (const QString& problem : problems)
        lk::DebugLog::Write(problem);
    lk::LogWorkerOptions options;
    options.archive = archive.enabled;
    options.alertLimit = archive.queueLimit;
    options.retentionDays = archive.retentionDays;
    const lk::ClassConf::Read_ own =
        lk::ClassConf::Read(lk::AppFile(appDir, lk::InstallPaths::kClassConf));
    options.consoleAddress = own.bindHost ? lk::DottedFromHost(*own.bindHost) : QString();
    return options;
}

// The log database's queues get a bounded time at exit. A worker that a server holds beyond
// it (answering nothing, mid-statement) cannot be stopped: the process ends without it.
void FinishLogDatabase(lk::LogDatabase& logs) {
    if (!logs.Finish(QDeadlineTimer(lk::LogDatabase::kExitDrain))) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // 1. The date and time texts are the console's fixed formats (public/ConsoleDateTime).
    lk::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("larkspur-console"));
    QApplication::setApplicationVersion(QString::fromLatin1(lk::AboutDialog::kVersion));
    QApplication::setOrganizationName(QString::fromLatin1(lk::MessageCatalog::kMakerEnglish));
    lk::MessageBox::Install(std::make_unique<lk::QtMessageBox>());
    const Options options = ParseCommandLine(app);

    // 2. The installation directory.
    const lk::AppPath appPath = lk::AppPath::Resolve(options.appPath);
    if (!appPath.Ok())
        Warn(lk::MessageCatalog::Message(16)); // "读取注册表错误"
    lk::IconTheme::Use(appPath.Dir());         // the same icons on every desktop, or none

    // 3. One console per installation: a second start raises the first and ends.
    lk::SingleInstance instance(appPath.Dir());
    if (!instance.TryBecomePrimary())
        return 0;

    // 4. The log database (system log and alert archive) on its own thread; start-up never
    // waits for it. Without a usable db.conf the console runs on and records nothing.
    const lk::LogWorkerOptions logOptions = LogOptions(appPath.Dir());
    auto systemLog = std::make_shared<lk::LogDatabase>(logOptions);
    lk::OpenSystemLogAtStart(*systemLog, appPath.Dir());

    // 5. The operator accounts and the login: the dialog, or --login-user/--password-file
    // through the same steps (a failure ends with 255 and the dialog's text on stderr).
    const QString startRight = QStringLiteral("启动控制台");
    auto rights = std::make_shared<lk::OperatorAccounts>(appPath.Dir());
    rights->Load();
    rights->SetLogHook([systemLog](const lk::LoginRecord& record) {
        lk::SysLogEntry entry;
        entry.danger = record.level;
        entry.user = record.user;
        entry.message = record.message;
        systemLog->WriteAudit(entry);
    });
    if (options.loginUser.isEmpty()) {
        rights->RequireLogin(startRight);
    } else if (const std::optional<QString> failure = rights->LoginWithPasswordFile(
                   startRight, options.loginUser, options.passwordFile)) {
        std::fprintf(stderr, "%s\n", failure->toLocal8Bit().constData());
        return 255;
    }

    // 6. The splash picture.
    QPointer<lk::SplashScreen> splash = new lk::SplashScreen;
    splash->show();

    // 7. The title.
    QApplication::setApplicationDisplayName(QString::fromUtf8(kTitle));

    // A plain kill still saves the console's state: the close steps run without questions.
    // A kill during start-up ends the process once the main window exists.
    lk::MainWindow* mainWindow = nullptr;
    bool terminated = false;
    lk::TerminationSignals termination;
    termination.Install();
    // Kept alive: a box the operator has open may still be returning.
    std::unique_ptr<lk::MessageBox> attendedBox;
    QObject::connect(&termination, &lk::TerminationSignals::terminationRequested, &app, [&] {
        // Nobody answers boxes any more: what the closing steps report goes to the debug log.
        if (!terminated)
            attendedBox = lk::MessageBox::Install(std::make_unique<lk::UnattendedMessageBox>());
        terminated = true;
        if (mainWindow)
            mainWindow->CloseWithoutQuestions();
        QApplication::exit(0);
    });

    // 8. The main window, then the event loop. An error in an event ends only that event (the
    // application's outermost handler); one that escapes the start-up ends the process with 1.
    try {
        lk::ShellSeams seams;
        seams.rights = rights;
        // The detector window and the detector commands (they reach the frame once it exists).
        const auto detectors = lk::DetectorWiring::Install(seams);
        // The alert window and the lists it shares with the kept parts: event filters, machine
        // names, address book.
        auto eventFilters = std::make_shared<lk::EventFilterList>();
        auto nameCache = std::make_shared<lk::NameCache>();
        auto addressBook = std::make_shared<lk::AddressBook>();
        seams.parts =
            std::make_shared<lk::AlertParts>(appPath.Dir(), eventFilters, nameCache, addressBook);
        // The custom view's condition lives in the main window's settings.
        const lk::SettingsSource consoleSettings = [&mainWindow]() -> lk::ConsoleSettings* {
            return mainWindow ? &mainWindow->Settings() : nullptr;
        };
        // Every alert also goes to the archive when it is on.
        std::shared_ptr<lk::AlertSink> archive;
        if (logOptions.archive)
            archive = std::make_shared<lk::AlertArchiveSink>(systemLog);
        seams.makeAlertPane = [eventFilters, nameCache, addressBook, consoleSettings, archive,
                               dir = appPath.Dir()] {
            auto* pane = new lk::AlertWindow(lk::AlertWindowSeams{
                eventFilters,
                lk::DetailsOpener(
                    dir,
                    [addressBook](quint32 host) { return addressBook->AddressBookName(host); }),
                nameCache, addressBook, std::make_shared<lk::SystemHostNameLookup>(), archive});
            lk::AttachCustomCondition(pane->Board(), consoleSettings);
            return pane;
        };
        // The system log database and the session log writer.
        seams.openLogStore = [systemLog](const QString& dir) { return systemLog->OpenStore(dir); };
        seams.startupWorker = [&mainWindow, systemLog] {
            if (!systemLog->Current() || !mainWindow)
                return;
            const QPointer<lk::MainWindow> window = mainWindow;
            systemLog->ReadStartup(
                window,
                [window](const lk::SysLogRow& row) {
                    if (window && window->Detectors())
                        window->Detectors()->AddSystemLogOnTop(
                            lk::FormatConsoleDateTime(row.logdate), row.msg, row.source);
                },
                [window] {
                    if (window)
                        window->WriteSystemLog(1, QStringLiteral("控制台启动运行"));
                });
        };
        auto sessionLog = std::make_shared<lk::XmlSessionLog>();
        seams.parts = std::make_shared<lk::SessionLogParts>(appPath.Dir(), seams.parts, sessionLog);
        lk::MainWindow window(appPath.Dir(), std::move(seams));
        const auto windowWidget = [&window] { return static_cast<QWidget*>(&window); };

        // Each feature connects its commands and the reports it takes to the main window,
        // which approves every command (rights, no other command waiting) before it runs.
        lk::SessionLogCommands sessionLogCommands(sessionLog);
        sessionLogCommands.Connect(window);
        detectors->Attach(window);
        lk::RuleCommands ruleCommands(appPath.Dir(), windowWidget);
        // The custom rule dialog picks its objects from the address book.
        ruleCommands.SetObjectPicker(
            [addressBook](QWidget* parent) -> std::optional<lk::PickedRange> {
                const lk::AddressNode node = lk::EditAddressBook(*addressBook, parent);
                if (node.id == 0 || node.ranges.isEmpty())
                    return std::nullopt;
                return lk::PickedRange{node.ranges.first().start, node.ranges.first().end};
            });
        ruleCommands.Connect(window.Actions());
        lk::RuleUpgradeCommands upgradeCommands(
            detectors->Commands(), detectors->Console(), [&window] { return &window.Link(); },
            [d = detectors.get()] { return d->Table(); });
        upgradeCommands.Connect(window);
        lk::CustomWinCommands customWinCommands(consoleSettings, windowWidget);
        customWinCommands.Connect(window.Actions());
        mainWindow = &window;
        // The operator hears of a database that is down or back, and of rows left out.
        lk::LogDatabaseNotices notices(
            systemLog, {[&window](const QString& text) { window.ShowStatusText(text); },
                        [&window](const QString& text) { window.WriteSystemLog(1, text); }});
        if (terminated) {
            window.CloseWithoutQuestions();
            FinishLogDatabase(*systemLog);
            return 0;
        }
        window.SetServicePort(options.toiPort);
        QObject::connect(&instance, &lk::SingleInstance::raiseRequested, &window,
                         &lk::MainWindow::RaiseWindow);
        QObject::connect(&instance, &lk::SingleInstance::copyDataReceived, &window,
                         &lk::MainWindow::OnCopyData);
        // Fill the screen even where no window manager maximises (a bare X server).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        if (splash)
            splash->raise();
        QApplication::exec();
        mainWindow = nullptr;
        FinishLogDatabase(*systemLog);
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("larkspur-console: ended by an error: ") +
                             QString::fromLocal8Bit(e.what());
        lk::DebugLog::Write(text);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return 1;
    } catch (...) {
        lk::DebugLog::Write(QStringLiteral("larkspur-console: ended by an unknown error"));
        std::fprintf(stderr, "larkspur-console: ended by an unknown error\n");
        return 1;
    }
    return 0;
}
