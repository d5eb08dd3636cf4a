#pragma once
#include <QHash>
#include <QList>
#include <QString>

namespace lk {

// The console's help: HTML pages under AppPath/help/consolehelp/.
//
// Topics are looked up by number in the index file topics.txt in that folder: one topic per
// line, the decimal number, blanks, and the page's path relative to the folder with "/"
// separators (e.g. "100 html/install/100.html"). Empty lines and lines starting with "#"
// are skipped; lines that do not read so, and paths that climb out of the folder, are
// ignored. A number listed twice keeps its first line.
// Event description pages need no index: event N is html/warning/N.html.
class HelpIndex {
public:
    static constexpr const char* kIndexFile = "topics.txt";

    // Reads the index; a missing index leaves no topics, event pages still resolve.
    static HelpIndex Load(const QString& appPath);

    const QString& Folder() const { return folder_; }
    int TopicCount() const { return int(topics_.size()); }
    // The listed topics whose pages exist, in ascending order.
    QList<int> Topics() const;
    // The page of a topic, or empty when the number is not listed or its page is missing.
    QString TopicFile(int topic) const;
    // html/warning/N.html, or empty when there is no such page.
    QString EventPage(int eventNumber) const;
    // Any page by its path relative to the folder; empty when missing or outside it.
    QString Page(const QString& relativePath) const;

private:
    explicit HelpIndex(QString folder) : folder_(std::move(folder)) {}

    QString folder_;
    QHash<int, QString> topics_;
};

} // namespace lk
