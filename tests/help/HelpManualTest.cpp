// The shipped help manual: every topic the console opens has a page, every page uses the
// shared style sheet and links only to pages that exist, and every rule of the shipped
// library has its event description page.
#include "platform/HelpIndex.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lk;

namespace {

// Root of the source tree, fixed at build time. Every path below is built from it, so these tests
// read the manual and sources in the tree, not an installed copy.
const QString kSource = QStringLiteral(LARKSPUR_SOURCE_DIR);
// HelpIndex takes the installation directory; in the source tree that is share/.
const QString kAppPath = kSource + QStringLiteral("/share");

// canonicalPath resolves links and is empty when the folder does not exist, so page paths and link
// targets compare as plain strings.
QString Folder() {
    return QDir(kAppPath + QLatin1Char('/') + InstallPaths::kHelp.toString()).canonicalPath();
}

// A file that cannot be opened reads as empty, which callers see as empty text rather than an
// error.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "&amp;" is replaced last so a doubly escaped entity is decoded only once. For example,
// "&amp;lt;" has no "&lt;" in it for the earlier passes, so it ends as "&lt;", not "<".
QString Unescape(QString s) {
    s.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#x27;"), QLatin1String("'"))
        .replace(QLatin1String("&#39;"), QLatin1String("'"));
    return s.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// path is the key that link targets are compared with. utf8 is false when the page held bytes that
// are not valid UTF-8.
struct Page {
    QString path; // canonical
    QString text;
    bool utf8 = false;
};

// Every page of the manual, read once.
const QList<Page>& Pages() {
    // The function-local static runs the scan once per test process, and every test shares the
    // result.
    static const QList<Page> pages = [] {
        QList<Page> found;
        QDirIterator it(Folder(), {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            Page page;
            page.path = QFileInfo(it.next()).canonicalFilePath();
            // A fresh decoder for each page, so hasError reflects only this page's bytes.
            QStringDecoder utf8(QStringDecoder::Utf8);
            page.text = utf8(ReadAll(page.path));
            page.utf8 = !utf8.hasError();
            found.append(page);
        }
        return found;
    }();
    return pages;
}

// The relative targets of href= and src= in a page (outside addresses left out).
QStringList Links(const QString& text) {
    // Only double-quoted attribute values are captured. Values are unescaped because attributes
    // carry HTML entities, e.g. "a.html?x=1&amp;y=2" becomes "a.html?x=1&y=2".
    static const QRegularExpression link(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto m = link.globalMatch(text); m.hasNext();) {
        const QString target = Unescape(m.next().captured(1));
        // A link with a scheme, such as http: or mailto:, is an outside address. "b.html#top" and
        // "../style.css" have none.
        if (!QUrl(target).scheme().isEmpty())
            continue;
        out.append(target);
    }
    return out;
}

// A relative link resolved against its page: the file and the fragment.
std::pair<QString, QString> Resolve(const QString& page, const QString& link) {
    // Splits at the first '#'. "b.html#sec" gives file "b.html" and fragment "sec". "#top" has an
    // empty file part and resolves to the page itself. A file that does not exist resolves to an
    // empty path.
    const qsizetype hash = link.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? link : link.left(hash);
    const QString fragment = hash < 0 ? QString() : link.mid(hash + 1);
    const QString target =
        file.isEmpty() ? page : QFileInfo(QFileInfo(page).dir(), file).canonicalFilePath();
    return {target, fragment};
}

// Topic numbers named in the program's sources: the help constants of windows and dialogs,
// and install pages that a window opens by path.
struct SourceTopics {
    // A set, so a number declared in several sources counts once. byPath keeps repeats.
    QSet<int> byNumber;
    QStringList byPath; // relative to the help folder
};

SourceTopics ScanSources() {
    // Matches declarations such as kMainHelpTopic = 108; a k-prefixed name containing Help, set to
    // a decimal literal and ended by a semicolon. Values given as expressions are not picked up.
    static const QRegularExpression constant(
        QStringLiteral("\\bk\\w*Help\\w*\\s*=\\s*(\\d+)\\s*;"));
    // Only quoted literals naming a numbered page under html/install/, with either .htm or .html.
    static const QRegularExpression path(QStringLiteral("\"(html/install/\\d+\\.html?)\""));
    SourceTopics found;
    QDirIterator it(kSource + QStringLiteral("/src"),
                    {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = QString::fromUtf8(ReadAll(it.next()));
        for (auto m = constant.globalMatch(text); m.hasNext();)
            found.byNumber.insert(m.next().captured(1).toInt());
        for (auto m = path.globalMatch(text); m.hasNext();)
            found.byPath.append(m.next().captured(1));
    }
    return found;
}

TEST(HelpManual, EveryTopicTheConsoleOpensHasAPage) {
    const HelpIndex index = HelpIndex::Load(kAppPath);
    const SourceTopics sources = ScanSources();
    // What the scan must at least find: the main window, the detector dialogs.
    for (int topic : {100, 101, 102, 108, 110, 1001})
        EXPECT_TRUE(sources.byNumber.contains(topic)) << "no help constant " << topic << " in src/";
    // Found by the path scan with its .htm extension.
    EXPECT_TRUE(sources.byPath.contains(QStringLiteral("html/install/107.htm")));

    QSet<int> topics = sources.byNumber;
    // Topics 100 to 110 are checked whether or not the scan found them; the set drops duplicates.
    for (int topic = 100; topic <= 110; ++topic) // the template dialog and the editor's pages too
        topics.insert(topic);
    for (int topic : topics)
        EXPECT_FALSE(index.TopicFile(topic).isEmpty()) << "topic " << topic;

    // The rule editor opens its pages by path, past the index.
    QStringList paths = sources.byPath;
    // These pages are added by hand with the .html extension, since the editor's paths are not
    // found by the path scan.
    for (int page : {104, 105, 106, 109})
        paths.append(QStringLiteral("html/install/%1.html").arg(page));
    for (const QString& rel : paths)
        EXPECT_FALSE(index.Page(rel).isEmpty()) << rel.toStdString();
}

TEST(HelpManual, EveryIndexLineNamesAnExistingPage) {
    const QString text = QString::fromUtf8(ReadAll(Folder() + QStringLiteral("/topics.txt")));
    ASSERT_FALSE(text.isEmpty());
    const HelpIndex index = HelpIndex::Load(kAppPath);
    int lines = 0;
    // trimmed also drops a trailing '\r'. Blank lines and lines starting with '#' are not topics.
    // The number is the text before the first space, so "108 html/x.html" gives 108.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        ++lines;
        const int topic = t.section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_FALSE(index.TopicFile(topic).isEmpty()) << t.toStdString();
    }
    // The index must hold exactly as many topics as the file has data lines.
    EXPECT_EQ(index.Topics().size(), lines);
}

TEST(HelpManual, EveryPageIsUtf8AndUsesTheStyleSheet) {
    // Canonical, to compare with resolved hrefs. It is empty if the sheet is missing.
    const QString style = QFileInfo(Folder() + QStringLiteral("/style.css")).canonicalFilePath();
    ASSERT_FALSE(style.isEmpty());
    // More than twelve pages, so a wrong folder or an empty scan fails here instead of passing an
    // empty loop.
    ASSERT_GT(Pages().size(), 12);
    static const QRegularExpression sheet(
        QStringLiteral("<link\\s+rel=\"stylesheet\"[^>]*href=\"([^\"]+)\""));
    static const QRegularExpression title(QStringLiteral("<title>[^<]+</title>"));
    for (const Page& page : Pages()) {
        SCOPED_TRACE(page.path.toStdString());
        EXPECT_TRUE(page.utf8);
        EXPECT_TRUE(page.text.contains(QLatin1String("<meta charset=\"utf-8\">")));
        EXPECT_TRUE(title.match(page.text).hasMatch());
        const QRegularExpressionMatch m = sheet.match(page.text);
        // ASSERT ends the whole test at the first page without a sheet link.
        ASSERT_TRUE(m.hasMatch());
        // The href is resolved from the page's own folder, so a page in a subfolder must reach the
        // sheet with "../".
        EXPECT_EQ(Resolve(page.path, m.captured(1)).first, style);
    }
}

TEST(HelpManual, EveryLinkResolvesInsideTheManualAndEveryPageIsReachable) {
    // The trailing slash keeps a sibling folder whose name merely starts the same from passing
    // startsWith.
    const QString folder = Folder() + QLatin1Char('/');
    // Pointers into the static page list stay valid for the life of the process.
    QHash<QString, const Page*> byPath;
    for (const Page& page : Pages())
        byPath.insert(page.path, &page);

    for (const Page& page : Pages()) {
        for (const QString& link : Links(page.text)) {
            const auto [target, fragment] = Resolve(page.path, link);
            SCOPED_TRACE((page.path + QStringLiteral(" -> ") + link).toStdString());
            // An empty target means the linked file does not exist.
            ASSERT_FALSE(target.isEmpty());
            EXPECT_TRUE(target.startsWith(folder));
            // Fragments are checked only on pages of the manual, as a literal id="…" in double
            // quotes; targets such as images are not searched.
            if (!fragment.isEmpty() && byPath.contains(target)) {
                EXPECT_TRUE(
                    byPath[target]->text.contains(QStringLiteral("id=\"%1\"").arg(fragment)));
            }
        }
    }

    // Everything is reachable from the contents page by following links.
    const QString start = HelpIndex::Load(kAppPath).TopicFile(1001);
    // Topic 1001 is the contents page where the walk starts.
    ASSERT_FALSE(start.isEmpty());
    QSet<QString> seen{QFileInfo(start).canonicalFilePath()};
    QStringList queue(seen.values());
    // Breadth-first walk. Each target is marked seen before it is queued, so it is queued once.
    // Style sheets and images get marked but are skipped, because they are not pages.
    while (!queue.isEmpty()) {
        const QString path = queue.takeFirst();
        if (!byPath.contains(path))
            continue;
        for (const QString& link : Links(byPath[path]->text)) {
            const QString target = Resolve(path, link).first;
            if (!target.isEmpty() && !seen.contains(target)) {
                seen.insert(target);
                queue.append(target);
            }
        }
    }
    for (const Page& page : Pages())
        EXPECT_TRUE(seen.contains(page.path)) << "not linked: " << page.path.toStdString();
}

TEST(HelpManual, EveryRuleOfTheShippedLibraryHasItsEventPage) {
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    QByteArray bytes = ReadAll(kSource + QStringLiteral("/share/template/default.template"));
    // The library is UTF-16LE with the FF FE byte-order mark, which is stripped before decoding.
    ASSERT_TRUE(bytes.startsWith("\xff\xfe"));
    const QString library = utf16(bytes.mid(2));
    static const QRegularExpression rule(
        QStringLiteral("<rule id=\"(\\d+)\"[^>]*\\bgroup=\"(\\d+)\"[^>]*\\bmsg=\"([^\"]*)\""));
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    static const QRegularExpression heading(QStringLiteral("<h1>([^<]*)</h1>"));
    const HelpIndex index = HelpIndex::Load(kAppPath);
    int rules = 0;
    for (auto m = rule.globalMatch(library); m.hasNext();) {
        const QRegularExpressionMatch r = m.next();
        ++rules;
        const int id = r.captured(1).toInt();
        const QString page = index.EventPage(id);
        ASSERT_FALSE(page.isEmpty()) << "no page for event " << id;
        // The page describes this rule, not a stale one of the same number.
        const QString text = QString::fromUtf8(ReadAll(page));
        const QString name = Unescape(r.captured(3));
        // Both the title and the h1 heading must equal the rule's unescaped message.
        EXPECT_EQ(Unescape(title.match(text).captured(1)), name) << id;
        EXPECT_EQ(Unescape(heading.match(text).captured(1)), name) << id;
        // The rule number must appear as a table cell of its page.
        EXPECT_TRUE(text.contains(QStringLiteral("<td>%1</td>").arg(id))) << id;
    }
    // More than 300 matches, so a regex that matches too little fails instead of checking nothing.
    EXPECT_GT(rules, 300);
    EXPECT_FALSE(index.EventPage(0).isEmpty()); // the page for events without their own
}

} // namespace
