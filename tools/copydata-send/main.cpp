// copydata-send: hands one copy-data record to the console running for an installation,
// as the parameter set-up tool does after it changed a setting.
//
//   copydata-send [--app-path DIR] --kind N (--hex BYTES | --file F | --text T)
//
// --hex takes pairs of hexadecimal digits (blanks allowed between them), --file the file's
// bytes, --text the text as GBK. Exit code 0 when the record was delivered, 1 when no
// console listens or the installation directory is unknown, 2 for a bad command line.
#include "platform/AppPath.h"
#include "platform/LocalChannelClient.h"
#include "platform/LocalFrame.h"
#include "platform/SingleInstance.h"
#include "public/GbkText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cctype>
#include <cstdio>
#include <optional>

namespace {

int Usage(const QString& why) {
    std::fprintf(stderr, "copydata-send: %s\n", qPrintable(why));
    return 2;
}

std::optional<QByteArray> FromHex(const QString& text) {
    QByteArray compact = text.toLatin1();
    compact.replace(' ', "");
    if (compact.size() % 2 != 0)
        return std::nullopt;
    for (const char c : compact) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(compact);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends one copy-data record to the running console."));
    parser.addHelpOption();
    const QCommandLineOption appPathOption(QStringLiteral("app-path"),
                                           QStringLiteral("Installation directory."),
                                           QStringLiteral("DIR"));
    const QCommandLineOption kindOption(
        QStringLiteral("kind"), QStringLiteral("Record kind, 0 to 3."), QStringLiteral("N"));
    const QCommandLineOption hexOption(QStringLiteral("hex"),
                                       QStringLiteral("Record bytes as hexadecimal digits."),
                                       QStringLiteral("BYTES"));
    const QCommandLineOption fileOption(
        QStringLiteral("file"), QStringLiteral("Record bytes from a file."), QStringLiteral("F"));
    const QCommandLineOption textOption(
        QStringLiteral("text"), QStringLiteral("Record bytes as GBK text."), QStringLiteral("T"));
    parser.addOptions({appPathOption, kindOption, hexOption, fileOption, textOption});
    parser.process(app);

    bool kindOk = false;
    const int kind = parser.value(kindOption).toInt(&kindOk);
    if (!parser.isSet(kindOption) || !kindOk || kind < 0 || kind > lk::LocalFrame::kMaxKind)
        return Usage(QStringLiteral("--kind must be 0, 1, 2 or 3"));
    const int sources = int(parser.isSet(hexOption)) + int(parser.isSet(fileOption)) +
                        int(parser.isSet(textOption));
    if (sources != 1)
        return Usage(QStringLiteral("give exactly one of --hex, --file, --text"));

    QByteArray bytes;
    if (parser.isSet(hexOption)) {
        const std::optional<QByteArray> decoded = FromHex(parser.value(hexOption));
        if (!decoded)
            return Usage(QStringLiteral("--hex needs pairs of hexadecimal digits"));
        bytes = *decoded;
    } else if (parser.isSet(fileOption)) {
        QFile file(parser.value(fileOption));
        if (!file.open(QIODevice::ReadOnly))
            return Usage(QStringLiteral("cannot read ") + file.fileName());
        bytes = file.read(lk::LocalFrame::kMaxBody - 5 + 1);
        if (bytes.size() > lk::LocalFrame::kMaxBody - 5)
            return Usage(QStringLiteral("the file is too large for one record"));
    } else {
        bytes = lk::ToGbk(parser.value(textOption));
    }

    const lk::AppPath appPath = lk::AppPath::Resolve(parser.value(appPathOption));
    if (!appPath.Ok()) {
        std::fprintf(stderr, "copydata-send: installation directory unknown\n");
        return 1;
    }
    const QString server = lk::SingleInstance::ServerName(appPath.Dir());
    if (!lk::LocalChannelClient::SendCopyData(server, kind, bytes)) {
        std::fprintf(stderr, "copydata-send: no console is running for %s\n",
                     qPrintable(appPath.Dir()));
        return 1;
    }
    return 0;
}
