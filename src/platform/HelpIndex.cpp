/*
 * Builds a help index from the topics file in the installed help folder, keeping numbered lines
 * whose paths AppFileChecked accepts for that folder. Lookups turn a topic number or relative page
 * into a path and check at call time that the file exists, so pages removed after Load read as
 * missing.
 */
#include "platform/HelpIndex.h"

#include "platform/InstallPaths.h"

#include <algorithm>

#include "platform/AppFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace lk {

namespace {
// Guards against a broken or hostile index being read whole into memory.
constexpr qint64 kMaxIndexBytes = 1 << 20;
} // namespace

HelpIndex HelpIndex::Load(const QString& appPath) {
    HelpIndex index(AppFile(appPath, InstallPaths::kHelp));
    QFile file(index.folder_ + QLatin1Char('/') + QString::fromLatin1(kIndexFile));
    if (!file.open(QIODevice::ReadOnly))
        return index;
    // At most kMaxIndexBytes are read; a longer file is cut there, possibly mid-line, and that
    // partial last line is parsed like any other.
    const QByteArray content = file.read(kMaxIndexBytes);
    // Up to nine digits keep toInt within int; the trailing \s* also strips a CR, so "100
    // html/install/100.html\r" gives topic 100 and a bare path.
    static const QRegularExpression line(QStringLiteral("^\\s*(\\d{1,9})\\s+(\\S.*?)\\s*$"));
    for (const QByteArray& raw : content.split('\n')) {
        const QString text = QString::fromUtf8(raw);
        if (text.trimmed().isEmpty() || text.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const int topic = m.captured(1).toInt();
        const std::optional<QString> path = AppFileChecked(index.folder_, m.captured(2));
        if (path && !index.topics_.contains(topic))
            index.topics_.insert(topic, *path);
    }
    return index;
}

QString HelpIndex::TopicFile(int topic) const {
    const QString path = topics_.value(topic);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString HelpIndex::EventPage(int eventNumber) const {
    if (eventNumber < 0)
        return {};
    return Page(QStringLiteral("html/warning/%1.html").arg(eventNumber));
}

QString HelpIndex::Page(const QString& relativePath) const {
    const std::optional<QString> path = AppFileChecked(folder_, relativePath);
    return path && QFileInfo(*path).isFile() ? *path : QString();
}

QList<int> HelpIndex::Topics() const {
    QList<int> found;
    for (auto it = topics_.cbegin(); it != topics_.cend(); ++it)
        if (!TopicFile(it.key()).isEmpty())
            found.append(it.key());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace lk
