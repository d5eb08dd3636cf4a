// acctmgr: the operator accounts of an installation.
//   acctmgr --app-path DIR init
//   acctmgr --app-path DIR add NAME --group G [--authmode passwd|cert|both]   (password: stdin)
//   acctmgr --app-path DIR passwd NAME                                        (password: stdin)
//   acctmgr --app-path DIR lock|unlock|del NAME
//   acctmgr --app-path DIR list
//   acctmgr --app-path DIR issue-cert NAME --out DIR
#include "AccountStore.h"

#include "platform/AppPath.h"
#include "public/ConsoleDateTime.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Exit code 2 marks wrong usage, kept apart from 1 for a failed operation.
int Usage() {
    std::fputs("usage: acctmgr [--app-path DIR] init | add NAME --group G [--authmode "
               "passwd|cert|both] | passwd NAME | lock NAME | unlock NAME | del NAME | list | "
               "issue-cert NAME --out DIR\n(passwords are read from standard input)\n",
               stderr);
    return 2;
}

int Fail(const QString& text) {
    std::fprintf(stderr, "acctmgr: %s\n", text.toLocal8Bit().constData());
    return 1;
}

int Done(const std::optional<QString>& error) {
    return error ? Fail(*error) : 0;
}

// One line is read from stdin with trailing CR and LF stripped, so a password piped from a Windows
// text file keeps no '\r'. At end of input it is empty, which Add and SetPassword reject.
QString ReadPassword() {
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return QString::fromStdString(line);
}

// The value after `option` in `args` (removed from the list with it); empty when absent.
QString TakeOption(QStringList& args, const QString& option) {
    const qsizetype at = args.indexOf(option);
    // An option given last with no value is neither returned nor removed; it stays in args, and
    // the argument count check in main then prints usage.
    if (at < 0 || at + 1 >= args.size())
        return {};
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    const lk::AppPath appPath =
        lk::AppPath::Resolve(TakeOption(args, QStringLiteral("--app-path")));
    if (!appPath.Ok())
        return Fail(QStringLiteral("no installation directory (--app-path DIR)"));
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    acctmgr::AccountStore store(appPath.Dir());
    // init runs before Open, since until then there is no accounts file to open.
    if (command == u"init")
        return Done(store.Init());
    if (const std::optional<QString> error = store.Open())
        return Fail(*error);
    const qint64 now = lk::LocalWallClockSeconds();
    if (command == u"list") {
        for (const QString& line : store.List())
            std::printf("%s\n", line.toUtf8().constData());
        return 0;
    }
    // All options are taken out before counting, so exactly one argument, the NAME, must remain;
    // e.g. "add op1 --group G" leaves ["op1"].
    const QString group = TakeOption(args, QStringLiteral("--group"));
    const QString authmode = TakeOption(args, QStringLiteral("--authmode"));
    const QString out = TakeOption(args, QStringLiteral("--out"));
    if (args.size() != 1)
        return Usage();
    const QString name = args.first();
    if (command == u"add") {
        if (group.isEmpty())
            return Usage();
        // Without --authmode the mode is passwd, and a cert account reads nothing from stdin.
        const QString mode = authmode.isEmpty() ? QStringLiteral("passwd") : authmode;
        const QString password = mode == u"cert" ? QString() : ReadPassword();
        return Done(store.Add(name, group, mode, password, now));
    }
    if (command == u"passwd")
        return Done(store.SetPassword(name, ReadPassword(), now));
    if (command == u"lock" || command == u"unlock")
        return Done(store.SetLocked(name, command == u"lock"));
    if (command == u"del")
        return Done(store.Delete(name));
    if (command == u"issue-cert") {
        if (out.isEmpty())
            return Usage();
        return Done(store.IssueCertificate(name, out));
    }
    // An unknown command falls through to usage.
    return Usage();
}
