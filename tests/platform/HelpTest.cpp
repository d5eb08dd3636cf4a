/*
 * Checks HelpIndex, which maps topic numbers, event numbers and page names to files under
 * help/consolehelp of an installation folder, and HelpWindow, which shows those files in a
 * QTextBrowser. The fixture builds a small help tree in a temporary installation, plus one file
 * outside the help folder. That outside file lets the cases show that no lookup ever reaches
 * outside the help folder. Topics go through topics.txt, while event pages and named pages resolve
 * from their paths alone.
 */
#include "PlatformTestApp.h"
#include "platform/HelpIndex.h"
#include "platform/HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace lk;

namespace {

class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        lk::test::EnsureGuiApp();
        ASSERT_TRUE(app.isValid());
        help = app.filePath(QStringLiteral("help/consolehelp"));
        Write("html/install/100.html", "<p>console help</p>");
        Write("html/install/101.html", "<p>activation</p>");
        Write("html/install/107.htm", "<p>editor</p>");
        Write("html/warning/10001.html", "<p>event 10001</p>");
        Write("html/warning/0.html", "<p>no description</p>");
        Write("html/other.html", "<p>other</p>");
        // This file sits in the installation folder above help/consolehelp, so a path that climbs
        // to it through .. must give an empty result.
        QFile(app.filePath(QStringLiteral("secret.html"))).open(QIODevice::WriteOnly);
    }
    // Creates any missing parent folders first, since the pages are nested several levels deep.
    void Write(const QString& rel, const QByteArray& content) {
        const QString path = help + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString In(const QString& rel) const { return help + QLatin1Char('/') + rel; }

    QTemporaryDir app;
    QString help;
};

TEST_F(HelpTest, TopicsResolveThroughTheIndex) {
    // This text exercises the parser. Comment lines and blank lines are skipped, and blanks, tabs
    // and a CR around the fields are tolerated. A topic that is not a number is ignored, as is a
    // topic with no path. The second line for topic 100 does not replace the first.
    Write("topics.txt", "# topic page\n"
                        "100 html/install/100.html\n"
                        "  101\thtml/install/101.html  \r\n"
                        "\n"
                        "100 html/other.html\n"
                        "102 ../../secret.html\n"
                        "103 html/install/missing.html\n"
                        "abc html/other.html\n"
                        "104\n"
                        "1001 html/install/100.html\n");
    const HelpIndex index = HelpIndex::Load(app.path());
    struct Case {
        int topic;
        QString expected;
    };
    // Topic 102 climbs out of the help folder and 103 names a missing file, so both are empty.
    // Topic 1001 shows that one file can serve several topics.
    const std::vector<Case> cases = {
        {100, In("html/install/100.html")},
        {101, In("html/install/101.html")},
        {1001, In("html/install/100.html")},
        {102, {}},
        {103, {}},
        {104, {}},
        {999, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        EXPECT_EQ(index.TopicFile(c.topic), c.expected);
    }
}

TEST_F(HelpTest, EventPagesAndPagesNeedNoIndex) {
    const HelpIndex index = HelpIndex::Load(app.path());
    // No topics.txt was written, so the index holds no topics, yet event pages and named pages
    // still resolve.
    EXPECT_EQ(index.TopicCount(), 0);
    // Event pages are expected at html/warning/<number>.html. A number with no file, or a negative
    // number, gives an empty string.
    EXPECT_EQ(index.EventPage(10001), In("html/warning/10001.html"));
    EXPECT_EQ(index.EventPage(0), In("html/warning/0.html"));
    EXPECT_EQ(index.EventPage(10002), QString());
    EXPECT_EQ(index.EventPage(-1), QString());
    EXPECT_EQ(index.Page(QStringLiteral("html/install/107.htm")), In("html/install/107.htm"));
    EXPECT_EQ(index.Page(QStringLiteral("../../secret.html")), QString());
}

TEST_F(HelpTest, WindowShowsResolvedPagesOnly) {
    Write("topics.txt", "100 html/install/100.html\n");
    HelpWindow window(HelpIndex::Load(app.path()));
    auto* browser = window.findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    ASSERT_NE(browser, nullptr);

    EXPECT_TRUE(window.ShowTopic(100));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(In("html/install/100.html")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("console help")));

    // Failed lookups return false and leave the page shown before in place.
    EXPECT_FALSE(window.ShowTopic(5));
    EXPECT_FALSE(window.ShowEvent(777));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(In("html/install/100.html")));

    EXPECT_TRUE(window.ShowEvent(10001));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("event 10001")));
}

} // namespace
