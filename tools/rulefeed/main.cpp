// rulefeed: the publishing side of the signed rule feed.
//   rulefeed keygen --out DIR
//   rulefeed publish --key PRIVATE.pem --template FILE --out DIR
//   rulefeed serve --dir DIR --cert CERT.pem --key KEY.pem [--port N] [--listen ADDRESS]
//   rulefeed serve --dir DIR --plain-http [--port N] [--listen ADDRESS]
// keygen makes the feed's Ed25519 key pair (the public key goes to an installation as
// etc/rulefeed.pub); publish writes rules.json, its signature and the library file; serve is the
// small HTTPS server of a feed folder (port 0: any free port, printed when listening).
#include "rulefeed/FeedPublisher.h"
#include "rulefeed/FeedServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>
#include <cstdio>

namespace {

int Usage() {
    std::fputs("usage: rulefeed keygen --out DIR\n"
               "       rulefeed publish --key PRIVATE.pem --template FILE --out DIR\n"
               "       rulefeed serve --dir DIR (--cert CERT.pem --key KEY.pem | --plain-http)"
               " [--port N] [--listen ADDRESS]\n",
               stderr);
    return 2;
}

void Say(const QString& text) {
    std::fprintf(stderr, "rulefeed: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

int Fail(const QString& text) {
    Say(text);
    return 1;
}

// The value after `option` (both removed from the list); nothing when the option is absent,
// an empty text when it has no value.
std::optional<QString> TakeOption(QStringList& args, const QString& option) {
    const qsizetype at = args.indexOf(option);
    if (at < 0)
        return std::nullopt;
    const QString value = at + 1 < args.size() ? args.at(at + 1) : QString();
    args.remove(at, at + 1 < args.size() ? 2 : 1);
    return value;
}

bool TakeFlag(QStringList& args, const QString& flag) {
    return args.removeAll(flag) > 0;
}

int Keygen(QStringList& args) {
    const QString out = TakeOption(args, QStringLiteral("--out")).value_or(QString());
    if (out.isEmpty() || !args.isEmpty())
        return Usage();
    QString error;
    if (!rulefeed::WriteFeedKeys(out, &error))
        return Fail(error);
    Say(QStringLiteral("key pair written to ") + out + QStringLiteral(" (") +
        QString::fromLatin1(rulefeed::kPrivateKeyName) + QStringLiteral(", ") +
        QString::fromLatin1(rulefeed::kPublicKeyName) + QLatin1Char(')'));
    return 0;
}

int Publish(QStringList& args) {
    const QString key = TakeOption(args, QStringLiteral("--key")).value_or(QString());
    const QString library = TakeOption(args, QStringLiteral("--template")).value_or(QString());
    const QString out = TakeOption(args, QStringLiteral("--out")).value_or(QString());
    if (key.isEmpty() || library.isEmpty() || out.isEmpty() || !args.isEmpty())
        return Usage();
    QString error;
    const std::optional<rulefeed::FeedManifest> manifest =
        rulefeed::PublishFeed(key, library, out, QDate::currentDate(), &error);
    if (!manifest)
        return Fail(error);
    Say(QStringLiteral("published version ") + manifest->version + QStringLiteral(" as ") +
        manifest->file + QStringLiteral(" in ") + out);
    return 0;
}

int Serve(QCoreApplication& app, QStringList& args) {
    const QString dir = TakeOption(args, QStringLiteral("--dir")).value_or(QString());
    const std::optional<QString> cert = TakeOption(args, QStringLiteral("--cert"));
    const std::optional<QString> key = TakeOption(args, QStringLiteral("--key"));
    const bool plain = TakeFlag(args, QStringLiteral("--plain-http"));
    const QString portText =
        TakeOption(args, QStringLiteral("--port")).value_or(QStringLiteral("0"));
    const QString listen =
        TakeOption(args, QStringLiteral("--listen")).value_or(QStringLiteral("127.0.0.1"));
    bool portOk = false;
    const uint port = portText.toUInt(&portOk);
    const QHostAddress address(listen);
    if (dir.isEmpty() || !args.isEmpty() || !portOk || port > 65535 || address.isNull() ||
        plain == (cert.has_value() || key.has_value()) || (!plain && (!cert || !key)))
        return Usage();
    if (!QFileInfo(dir).isDir())
        return Fail(QStringLiteral("no feed folder ") + dir);

    auto* server = new rulefeed::FeedServer(dir, &app);
    if (!plain) {
        QString error;
        const std::optional<QSslConfiguration> tls =
            rulefeed::FeedServer::LoadTls(*cert, *key, &error);
        if (!tls)
            return Fail(error);
        server->SetTls(*tls);
    }
    QObject::connect(server, &rulefeed::FeedServer::served, &app, &Say);
    if (!server->listen(address, quint16(port)))
        return Fail(QStringLiteral("cannot listen on ") + listen + QLatin1Char(':') + portText +
                    QStringLiteral(": ") + server->errorString());
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    Say(QStringLiteral("serving ") + dir + QStringLiteral(" at ") +
        (plain ? QStringLiteral("http://") : QStringLiteral("https://")) + host + QLatin1Char(':') +
        QString::number(server->serverPort()) + QLatin1Char('/'));
    return app.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    if (command == u"keygen")
        return Keygen(args);
    if (command == u"publish")
        return Publish(args);
    if (command == u"serve")
        return Serve(app, args);
    return Usage();
}
