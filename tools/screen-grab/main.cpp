// Saves a picture of the whole X screen every few seconds, for the demo run without a display:
//   screen-grab DIR [--every SECONDS] [--count N]
//   screen-grab DIR --save-as NAME   (one picture now, saved as DIR/NAME.png)
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription("Saves screenshots of the whole screen into DIR.");
    args.addHelpOption();
    args.addPositionalArgument("DIR", "folder for the PNG files");
    args.addOption({"every", "seconds between pictures (default 10)", "SECONDS", "10"});
    args.addOption({"count", "stop after N pictures (default: never)", "N", "0"});
    args.addOption({"save-as", "take one picture now and save it as NAME.png", "NAME"});
    args.process(app);
    if (args.positionalArguments().size() != 1)
        args.showHelp(2);
    const QString dir = args.positionalArguments().first();
    QDir().mkpath(dir);
    if (args.isSet("save-as")) {
        // A plain file name only: the picture stays inside DIR.
        const QString name = args.value("save-as");
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            args.showHelp(2);
        // Grabbed once the event loop runs, when the connection to the display is set up.
        QTimer::singleShot(0, &app, [&app, dir, name] {
            QScreen* screen = QGuiApplication::primaryScreen();
            const bool saved =
                screen && screen->grabWindow(0).save(QDir(dir).filePath(name + ".png"));
            app.exit(saved ? 0 : 1);
        });
        return app.exec();
    }
    const int every = std::max(1, args.value("every").toInt());
    const int count = args.value("count").toInt();
    int taken = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QString name = QStringLiteral("%1/screen-%2.png")
                                 .arg(dir, QDateTime::currentDateTime().toString("HHmmss"));
        screen->grabWindow(0).save(name);
        QFile::remove(dir + "/latest.png");
        QFile::copy(name, dir + "/latest.png");
        if (count > 0 && ++taken >= count)
            app.quit();
    });
    timer.start(every * 1000);
    return app.exec();
}
