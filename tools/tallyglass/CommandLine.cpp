/*
 * Parses the tool's command line into a CommandLine and strips the window toolkit's own options
 * before that. Parse walks the arguments once. It takes the following argument as the value of
 * every option except help, refuses unknown and repeated options, and checks each value as it
 * goes. The rules that join options (filters need --export, --from must not be after --to) run
 * after the loop. The first error ends parsing with an Outcome that holds only the message.
 */
#include "tallyglass/CommandLine.h"

#include <QSet>

namespace tallyglass {

namespace {

using Outcome = CommandLine::Outcome;

// An Outcome without a command line; the error text is its only result.
Outcome Fail(const QString& error) {
    return {std::nullopt, error};
}

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

} // namespace

const char* CommandLine::Usage() {
    return "usage: Tallyglass [--app-path DIR]\n"
           "       Tallyglass [--app-path DIR] --export FILE.csv [--from \"YYYY-MM-DD HH:MM:SS\"]\n"
           "                  [--to \"YYYY-MM-DD HH:MM:SS\"] [--src CIDR] [--dst CIDR] [--rule "
           "ID]\n"
           "                  [--detector ADDR] [--text WORD]\n";
}

CommandLine::Outcome CommandLine::Parse(const QStringList& args) {
    static const QSet<QString> kFilterOptions = {
        QStringLiteral("--from"), QStringLiteral("--to"),   QStringLiteral("--src"),
        QStringLiteral("--dst"),  QStringLiteral("--rule"), QStringLiteral("--detector"),
        QStringLiteral("--text")};
    CommandLine line;
    QSet<QString> seen;
    bool anyFilter = false;
    // Help is only a flag and parsing goes on, so a wrong argument after --help still fails. The
    // joining rules after the loop are skipped when help is set.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args.at(i);
        if (option == u"--help" || option == u"-h") {
            line.help = true;
            continue;
        }
        const bool known =
            option == u"--app-path" || option == u"--export" || kFilterOptions.contains(option);
        if (!known)
            return Fail(QStringLiteral("unknown argument %1").arg(Quoted(option)));
        // Checked before the value, so a second --src fails as given twice even when it has no
        // value.
        if (seen.contains(option))
            return Fail(QStringLiteral("%1 given twice").arg(option));
        seen.insert(option);
        if (i + 1 >= args.size())
            return Fail(QStringLiteral("%1 needs a value").arg(option));
        // Consumes the value, so the loop's increment moves on to the next option.
        const QString value = args.at(++i);
        // Only filter options count, so --app-path alone is valid without --export.
        anyFilter = anyFilter || kFilterOptions.contains(option);

        if (option == u"--app-path") {
            if (value.isEmpty())
                return Fail(QStringLiteral("--app-path needs a folder"));
            line.appPath = value;
        } else if (option == u"--export") {
            if (value.isEmpty())
                return Fail(QStringLiteral("--export needs a file name"));
            line.exportFile = value;
        } else if (option == u"--from" || option == u"--to") {
            const std::optional<QDateTime> when = ParseDateTime(value);
            if (!when)
                return Fail(QStringLiteral("%1 %2 is not \"YYYY-MM-DD HH:MM:SS\"")
                                .arg(option, Quoted(value)));
            (option == u"--from" ? line.filter.from : line.filter.to) = when;
        } else if (option == u"--src" || option == u"--dst") {
            const std::optional<AddressRange> range = AddressRange::Parse(value);
            if (!range)
                return Fail(QStringLiteral("%1 %2 is no IPv4 address or CIDR block")
                                .arg(option, Quoted(value)));
            (option == u"--src" ? line.filter.src : line.filter.dst) = range;
        } else if (option == u"--rule") {
            // A bad value leaves an empty optional, which is stored and then tested.
            line.filter.ruleId = ParseRuleId(value);
            if (!line.filter.ruleId)
                return Fail(QStringLiteral("--rule %1 is no rule number").arg(Quoted(value)));
        } else if (option == u"--detector") {
            const std::optional<QString> detector = ParseDetector(value);
            if (!detector)
                return Fail(QStringLiteral("--detector %1 is no IPv4 address").arg(Quoted(value)));
            line.filter.detector = *detector;
        } else if (option == u"--text") {
            if (value.isEmpty())
                return Fail(QStringLiteral("--text needs a word"));
            line.filter.text = value;
        }
    }
    if (line.help)
        return {line, {}};
    // Checked after the loop, so the order of --export and the filter options does not matter.
    if (anyFilter && !line.exportFile)
        return Fail(QStringLiteral("filter options need --export FILE.csv"));
    // Equal times are allowed, naming a single second.
    if (line.filter.from && line.filter.to && *line.filter.from > *line.filter.to)
        return Fail(QStringLiteral("--from is after --to"));
    return {line, {}};
}

QStringList CommandLine::WithoutToolkitOptions(const QStringList& args) {
    static const QSet<QString> kWithValue = {
        QStringLiteral("-platform"),      QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
        QStringLiteral("-style"),         QStringLiteral("-stylesheet"),
        QStringLiteral("-session"),       QStringLiteral("-display"),
        QStringLiteral("-geometry"),      QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowtitle"),  QStringLiteral("-qwindowicon"),
        QStringLiteral("-name"),          QStringLiteral("-title"),
        QStringLiteral("-qmljsdebugger")};
    static const QSet<QString> kFlags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                         QStringLiteral("-sync"), QStringLiteral("-nograb"),
                                         QStringLiteral("-dograb")};
    QStringList kept;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString option = args.at(i);
        // A double-dash form loses one dash, so --style is matched as -style; the original
        // argument is the one that is kept.
        if (option.startsWith(u"--"))
            option.remove(0, 1);
        if (kFlags.contains(option))
            continue;
        // An option with a value also drops the next argument. If the option is last, i passes the
        // end and the loop stops.
        if (kWithValue.contains(option)) {
            ++i; // and its value
            continue;
        }
        // The joined NAME=VALUE form is recognised for these three options only.
        if (option.startsWith(u"-qmljsdebugger=") || option.startsWith(u"-platform=") ||
            option.startsWith(u"-style="))
            continue;
        kept.append(args.at(i));
    }
    return kept;
}

} // namespace tallyglass
