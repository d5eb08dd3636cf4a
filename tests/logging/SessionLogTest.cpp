/*
 * Checks the XML session log against a temporary installation that holds the built writer library.
 * After every append, tcpsession.xml must still parse. Well-formed fragments must be kept byte for
 * byte, and everything else must be wrapped in malformedrecord elements. Further tests cover
 * repairing a file cut short mid-append, and what happens when the library, its functions or the
 * log folder are missing. Each test installs a scripted message box in place of the real one and
 * restores the previous box in TearDown, so warnings are collected, not shown.
 */
#include "QtTestSupport.h"
#include "logging/XmlSessionLog.h"
#include "platform/MessageBox.h"
#include "public/GbkText.h"
#include "public/XmlReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An empty result for a missing file makes the later content checks fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the whole file with the stream reader; the element names in document order.
bool WellFormed(const QString& path, QStringList* names = nullptr) {
    QStringList seen;
    // The callback records each element name as it starts. The names are handed back even when
    // parsing fails, holding those seen before the error.
    XmlReader xml([&seen](const QString& name, const XmlAttributes&) { seen.append(name); });
    const bool ok = xml.ParseFile(path) == XmlReader::Status::Ok;
    if (names)
        *names = seen;
    return ok;
}

// An installation whose bin folder holds the built writer library.
class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApp();
        ASSERT_TRUE(QDir(app_.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LARKSPUR_BIN_DIR "/liblogscribe.so"),
                                app_.filePath(QStringLiteral("bin/liblogscribe.so"))));
        // Install hands back the box it replaces, which TearDown puts back so later tests see the
        // original.
        previous_ = MessageBox::Install(std::make_unique<ScriptedMessageBox>());
    }
    void TearDown() override { MessageBox::Install(std::move(previous_)); }
    // The cast holds only while the box installed in SetUp is current.
    ScriptedMessageBox& Box() { return static_cast<ScriptedMessageBox&>(MessageBox::Current()); }
    QString LogFile() const { return app_.filePath(QStringLiteral("log/tcpsession.xml")); }

    QTemporaryDir app_;
    std::unique_ptr<MessageBox> previous_;
};

struct RecordCase {
    QByteArray bytes;
    // False means the bytes are expected inside a malformedrecord element, not as they came.
    bool verbatim; // a well-formed fragment is stored as it came
};

TEST_F(SessionLogTest, KeepsEveryRecordInAWellFormedFileAcrossReopenAndClear) {
    // GBK text counts as a valid fragment. An unclosed tag, a bare < and &, a stray closing root
    // tag, an XML declaration, a DOCTYPE, a control byte, a byte without the rest of its character
    // and an undefined entity must all be wrapped.
    const RecordCase records[] = {
        {"<session id=\"1\"><data>GET / HTTP/1.0</data></session>", true},
        {"plain text between records", true},
        {ToGbk(QStringLiteral("<s>中文会话</s>")), true},
        {"<a>unclosed", false},
        {"x < y & z", false},
        {"</root>", false},
        {"<?xml version=\"1.0\"?><a/>", false},
        {"<!DOCTYPE x><x/>", false},
        {"bad\x01"
         "control",
         false},
        {"half \xB0", false},
        {"&nbsp;", false},
    };
    {
        XmlSessionLog log;
        log.OpenXmlLog(app_.path());
        ASSERT_TRUE(log.IsOpen());
        // The built library must report exactly 13 functions found.
        EXPECT_EQ(log.FoundFunctions(), 13);
        for (const RecordCase& r : records) {
            log.AppendSessionRecord(r.bytes);
            // Checked after every append, so the failure names the record that broke the file.
            ASSERT_TRUE(WellFormed(LogFile())) << r.bytes.toStdString();
        }
    }
    // Read after the log object is destroyed at the end of the block.
    const QByteArray content = ReadAll(LogFile());
    EXPECT_TRUE(content.contains("<!-- vgk v2 log file -->"));
    int malformed = 0;
    for (const RecordCase& r : records) {
        if (r.verbatim)
            EXPECT_TRUE(content.contains(r.bytes)) << r.bytes.toStdString();
        else
            ++malformed;
    }
    QStringList names;
    ASSERT_TRUE(WellFormed(LogFile(), &names));
    EXPECT_EQ(names.first(), QStringLiteral("root"));
    // Eight of the eleven cases are not verbatim, so eight malformedrecord elements are expected.
    EXPECT_EQ(names.count(QStringLiteral("malformedrecord")), malformed);
    // Escaped, every byte recoverable.
    EXPECT_TRUE(content.contains("<malformedrecord>bad\\x01control</malformedrecord>"));
    EXPECT_TRUE(content.contains("<malformedrecord>x &lt; y &amp; z</malformedrecord>"));
    EXPECT_TRUE(content.contains("<malformedrecord>half \\xB0</malformedrecord>"));

    // A new run keeps the records and appends after them.
    XmlSessionLog again;
    again.OpenXmlLog(app_.path());
    again.AppendSessionRecord("<session id=\"2\"/>");
    const QByteArray reopened = ReadAll(LogFile());
    // "</root>\n" is eight bytes. The reopened file must start with the old content minus those
    // eight bytes: the new record goes where the closing tag stood, and the tag follows it again.
    EXPECT_TRUE(reopened.startsWith(content.left(content.size() - int(qstrlen("</root>\n")))));
    EXPECT_TRUE(reopened.contains("<session id=\"2\"/>"));
    ASSERT_TRUE(WellFormed(LogFile()));

    // Clearing keeps the header comment and leaves an empty root.
    again.ClearXmlLog();
    ASSERT_TRUE(WellFormed(LogFile(), &names));
    EXPECT_EQ(names, QStringList{QStringLiteral("root")});
    EXPECT_TRUE(ReadAll(LogFile()).contains("<!-- vgk v2 log file -->"));
    // None of the record kinds may bring up a warning box.
    EXPECT_TRUE(Box().Seen().empty());
}

TEST_F(SessionLogTest, AnAppendCutShortByACrashLosesNothingBeforeIt) {
    {
        XmlSessionLog log;
        log.OpenXmlLog(app_.path());
        log.AppendSessionRecord("<session id=\"1\"/>");
        log.AppendSessionRecord("<session id=\"2\"/>");
    }
    const QByteArray good = ReadAll(LogFile());
    // The process died while writing the third record over the closing tag.
    {
        QFile file(LogFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Seeks to where "</root>\n" begins and writes half a record over it, leaving no closing
        // tag.
        ASSERT_TRUE(file.seek(good.size() - qstrlen("</root>\n")));
        file.write("<session id=\"3\"><data>half of it");
    }
    ASSERT_FALSE(WellFormed(LogFile()));

    XmlSessionLog log;
    // Opening must restore the two-record content exactly, dropping the half record, before any
    // new append.
    log.OpenXmlLog(app_.path());
    ASSERT_TRUE(WellFormed(LogFile()));
    const QByteArray repaired = ReadAll(LogFile());
    EXPECT_EQ(repaired, good);
    log.AppendSessionRecord("<session id=\"4\"/>");
    ASSERT_TRUE(WellFormed(LogFile()));
    const QByteArray after = ReadAll(LogFile());
    EXPECT_TRUE(after.contains("<session id=\"1\"/>") && after.contains("<session id=\"2\"/>") &&
                after.contains("<session id=\"4\"/>"));
}

TEST_F(SessionLogTest, MissingLibraryOrFunctionsOrLogFolder) {
    // No library: silently no log.
    QFile::remove(app_.filePath(QStringLiteral("bin/liblogscribe.so")));
    XmlSessionLog none;
    none.OpenXmlLog(app_.path());
    EXPECT_FALSE(none.IsOpen());
    none.AppendSessionRecord("<x/>");
    none.ClearXmlLog();
    EXPECT_TRUE(Box().Seen().empty());
    EXPECT_FALSE(QFile::exists(LogFile()));

    // A library without any of the functions: the warning, no log.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LARKSPUR_BIN_DIR "/liblogscribe.so"),
                            app_.filePath(QStringLiteral("bin/other.so"))));
    QString foreign;
    // A real shared library that exports none of the writer's functions. When both paths exist,
    // the later one is used.
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/libexpat.so.1", "/lib/x86_64-linux-gnu/libexpat.so.1"})
        if (QFile::exists(QString::fromLatin1(candidate)))
            foreign = QString::fromLatin1(candidate);
    ASSERT_FALSE(foreign.isEmpty());
    // The built library was first saved as other.so, so it can be put back for the last case.
    ASSERT_TRUE(QFile::copy(foreign, app_.filePath(QStringLiteral("bin/liblogscribe.so"))));
    XmlSessionLog wrong;
    wrong.OpenXmlLog(app_.path());
    EXPECT_FALSE(wrong.IsOpen());
    ASSERT_EQ(Box().Seen().size(), 1u);
    // Exactly one box, with this text and this caption.
    EXPECT_EQ(Box().Seen()[0].text, QStringLiteral("Load XML Parse DLL Error"));
    EXPECT_EQ(Box().Seen()[0].caption, QStringLiteral("入侵侦测系统"));
    wrong.CloseXmlLog();

    // The log folder cannot be made (a file stands in its place).
    QFile::remove(app_.filePath(QStringLiteral("bin/liblogscribe.so")));
    ASSERT_TRUE(QFile::rename(app_.filePath(QStringLiteral("bin/other.so")),
                              app_.filePath(QStringLiteral("bin/liblogscribe.so"))));
    // A plain file named log stops the log folder from being made, so opening fails even with the
    // real library back in place.
    QFile blocker(app_.filePath(QStringLiteral("log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XmlSessionLog noFolder;
    noFolder.OpenXmlLog(app_.path());
    EXPECT_FALSE(noFolder.IsOpen());
}

} // namespace
} // namespace lk
