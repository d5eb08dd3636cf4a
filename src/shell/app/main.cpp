// The console's entry point: start-up in its fixed order, then the main window's event loop.
#include "messaging/MessageCatalog.h"
#include "platform/AppPath.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "shell/QtMessageBox.h"
#include "shell/RightsService.h"
#include "shell/TFrmAbout.h"
#include "shell/TFrmStart.h"
#include "shell/TMainForm.h"

#include <QApplication>
#include <QScreen>
#include <QCommandLineParser>
#include <QPointer>
#include <cstdio>

namespace {

const char* const kTitle = "岚镜中央控制台";

struct Options {
    QString appPath;
    quint16 toiPort = lk::TxDetectorLink::kMessageServicePort;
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

} // namespace

int main(int argc, char* argv[]) {
    // 1. The date and time texts are the console's fixed formats (public/ConsoleDateTime).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("larkspur-console"));
    QApplication::setApplicationVersion(QString::fromLatin1(lk::TFrmAbout::kVersion));
    QApplication::setOrganizationName(QString::fromLatin1(lk::MessageCatalog::kMakerEnglish));
    lk::MessageBox::Install(std::make_unique<lk::QtMessageBox>());
    const Options options = ParseCommandLine(app);

    // 2. The installation directory.
    const lk::AppPath appPath = lk::AppPath::Resolve(options.appPath);
    if (!appPath.Ok())
        Warn(lk::MessageCatalog::Message(16)); // "读取注册表错误"

    // 3. One console per installation: a second start raises the first and ends.
    lk::SingleInstance instance(appPath.Dir());
    if (!instance.TryBecomePrimary())
        return 0;

    // 4. The system log store. The log database writer is not part of this build yet, so the
    // console runs without one (as after a failed open, without the message).
    // 5. The operator rights and the login. Until the accounts are read every right is
    // granted; --login-user/--password-file are accepted and checked once accounts exist.
    auto rights = std::make_shared<lk::GrantAllRights>();

    // 6. The splash picture.
    QPointer<lk::TFrmStart> splash = new lk::TFrmStart;
    splash->show();

    // 7. The title.
    QApplication::setApplicationDisplayName(QString::fromUtf8(kTitle));

    // A plain kill still saves the console's state: the close steps run without questions.
    // A kill during start-up ends the process once the main window exists.
    lk::TMainForm* mainForm = nullptr;
    bool terminated = false;
    lk::TerminationSignals termination;
    termination.Install();
    QObject::connect(&termination, &lk::TerminationSignals::terminationRequested, &app, [&] {
        terminated = true;
        if (mainForm)
            mainForm->CloseWithoutQuestions();
        QApplication::exit(0);
    });

    // 8. The main window, then the event loop. Whatever escapes ends the process with 0.
    try {
        lk::ShellSeams seams;
        seams.rights = rights;
        lk::TMainForm form(appPath.Dir(), std::move(seams));
        mainForm = &form;
        if (terminated) {
            form.CloseWithoutQuestions();
            return 0;
        }
        form.SetServicePort(options.toiPort);
        QObject::connect(&instance, &lk::SingleInstance::raiseRequested, &form,
                         &lk::TMainForm::RaiseWindow);
        QObject::connect(&instance, &lk::SingleInstance::copyDataReceived, &form,
                         &lk::TMainForm::OnCopyData);
        // Fill the screen even where no window manager maximises (a bare X server).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            form.setGeometry(screen->availableGeometry());
        form.showMaximized();
        if (splash)
            splash->raise();
        QApplication::exec();
        mainForm = nullptr;
    } catch (...) {
    }
    return 0;
}
