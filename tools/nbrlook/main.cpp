// nbrlook: the ARP query the console starts from its bin folder ("ARP查询(&Q)"). Shows this
// machine's neighbour table (IPv4 ARP and IPv6 neighbours) as the kernel keeps it.
//
//   nbrlook [--app-path DIR]
#include "companion/Installation.h"
#include "nbrlook/NeighbourWindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nbrlook"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows this machine's neighbour table (IPv4 ARP and IPv6 neighbours)."));
    parser.addHelpOption();
    // Taken like the console's other companions; the table does not depend on it.
    parser.addOption(lk::companion::AppPathOption());
    parser.process(app);

    nbrlook::NeighbourWindow window;
    window.show();
    return QApplication::exec();
}
