// netecho: the ping tool the console starts from its bin folder ("Ping(&P)"). Pings hosts or
// addresses with the system's ping, several side by side.
//
//   netecho [--app-path DIR] [TARGET...]
#include "companion/Installation.h"
#include "netecho/NetEchoWindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("netecho"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pings hosts or addresses with the system's ping, several side by side."));
    parser.addHelpOption();
    // Taken like the console's other companions; pinging does not depend on it.
    parser.addOption(lk::companion::AppPathOption());
    parser.addPositionalArgument(QStringLiteral("TARGET"),
                                 QStringLiteral("Hosts or addresses to ping at once."),
                                 QStringLiteral("[TARGET...]"));
    parser.process(app);

    netecho::NetEchoWindow window;
    window.show();
    for (const QString& target : parser.positionalArguments())
        window.Ping(target);
    return QApplication::exec();
}
