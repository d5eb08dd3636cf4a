/*
 * Classifies platform numbers, names each platform's rule folder and confines host paths named by
 * the console to one local folder per host. Sandbox::Map turns a Windows path relative to the
 * program folder, or a Unix path under a program root, into a path under the sandbox root, and
 * returns nothing for any other path. CopyCommand::Run parses a copy line for the sandbox's
 * platform, maps both paths through the same Sandbox and copies with QFile.
 */
#include "detector-sim/DetectorHost.h"

#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "messaging/StartTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace lk::tools {

namespace {
constexpr const char* kUnixRoots[] = {"/usr/local/corvane", "/firewall"};

bool SafeComponent(const QString& c) {
    return !c.isEmpty() && c != QLatin1String("..") &&
           !c.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f:*?\"<>|]")));
}
} // namespace

bool DetectorHost::IsWindows(int platform) {
    return platform >= 1 && platform <= 5;
}
// Platform 1 is in both lists, so it counts as Windows and as Unix; callers test IsWindows first.
bool DetectorHost::IsUnix(int platform) {
    return platform == 1 || platform == 6 || platform == 7 || platform == 8 || platform == 11;
}

QByteArray DetectorHost::StartTarget(int platform, int objectType) {
    return lk::StartTarget(platform, objectType);
}

QString DetectorHost::RuleFolder(int platform) {
    return IsWindows(platform) ? QStringLiteral(".\\rule")
                               : QStringLiteral("/usr/local/corvane/rule");
}

// The root is made absolute and cleaned once, so Map's prefix check compares against a normalised
// form.
Sandbox::Sandbox(QString root, int platform)
    : root_(QDir::cleanPath(QDir(root).absolutePath())), platform_(platform) {}

std::optional<QString> Sandbox::Map(const QString& hostPath) const {
    QString path = hostPath.trimmed();
    if (path.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (DetectorHost::IsWindows(platform_)) {
        path.replace('\\', '/');
        // Backslashes are turned into slashes first, so "\\x" and "C:x" both fail here, while
        // "rule\\a.txt" goes on as "rule/a.txt".
        if (path.startsWith('/') || path.contains(':'))
            return std::nullopt; // absolute, another drive, or a device
        parts = path.split('/', Qt::SkipEmptyParts);
        // "." components are dropped; ".." stays and is refused by SafeComponent below.
        parts.removeAll(QStringLiteral("."));
    } else {
        bool underRoot = false;
        for (const char* root : kUnixRoots) {
            const QString r = QString::fromLatin1(root);
            // A root matches only as whole components, so "/firewallx" fails: it neither equals
            // "/firewall" nor starts with "/firewall/".
            underRoot = underRoot || path == r || path.startsWith(r + '/');
        }
        if (!underRoot)
            return std::nullopt;
        // The whole Unix path, roots included, is kept, so "/usr/local/corvane/rule" maps to the
        // sandbox root plus /usr/local/corvane/rule.
        parts = path.split('/', Qt::SkipEmptyParts);
    }
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString& c : parts)
        if (!SafeComponent(c))
            return std::nullopt;
    const QString local = QDir::cleanPath(root_ + '/' + parts.join('/'));
    // The cleaned result must lie strictly below root_, so a path that cleans to the root itself
    // is refused.
    if (!local.startsWith(root_ + '/'))
        return std::nullopt;
    return local;
}

std::optional<std::pair<QString, QString>> CopyCommand::Parse(const QString& line, int platform) {
    // Splits on any run of whitespace, so the token count alone decides the form and a path with a
    // space cannot be named.
    const QStringList t =
        line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (DetectorHost::IsWindows(platform) && t.size() == 5 &&
        t[0].compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0 &&
        t[1].compare(QLatin1String("/C"), Qt::CaseInsensitive) == 0 &&
        t[2].compare(QLatin1String("copy"), Qt::CaseInsensitive) == 0)
        return std::pair{t[3], t[4]};
    if (DetectorHost::IsUnix(platform) && t.size() == 3 && t[0] == QLatin1String("/bin/cp"))
        return std::pair{t[1], t[2]};
    return std::nullopt;
}

bool CopyCommand::Run(const QString& line, const Sandbox& sandbox, QString* why) {
    const auto parsed = Parse(line, sandbox.Platform());
    if (!parsed) {
        *why = QStringLiteral("not a copy command");
        return false;
    }
    const auto from = sandbox.Map(parsed->first);
    const auto to = sandbox.Map(parsed->second);
    if (!from || !to) {
        *why = QStringLiteral("path outside the program folders");
        return false;
    }
    if (!QFileInfo(*from).isFile()) {
        *why = QStringLiteral("no such file: ") + parsed->first;
        return false;
    }
    // The target folder is created and any existing target removed first, since QFile::copy does
    // not overwrite.
    QDir().mkpath(QFileInfo(*to).absolutePath());
    QFile::remove(*to);
    if (!QFile::copy(*from, *to)) {
        *why = QStringLiteral("copy failed");
        return false;
    }
    return true;
}

} // namespace lk::tools
