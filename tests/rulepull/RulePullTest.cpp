/*
 * Tests rulepull::PullLibrary and SourceFolder, which replace the installed library template with
 * the one offered in the configured source folder, but only when the offered file is well-formed
 * and carries a greater version; they also run the rulepull tool as its own process. The fixture
 * builds an install folder (etc, log, template, bin), a sibling updates folder and a config whose
 * relative source is expected to resolve to that sibling. TemplateBytes builds files that differ
 * only in their rulever value.
 */
#include "rulepull/LibraryPull.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = rulepull::PullResult::Kind;

// A template file as the console writes them (UTF-16 with BOM), with one rule.
QByteArray TemplateBytes(const QString& version) {
    const QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                                        "<rulever value=\"%1\" />\r\n"
                                        "<lastupdate value=\"2026-11-20 9:30:00\" />\r\n"
                                        "<modelname value=\"default\" />\r\n"
                                        "<rule id=\"10000\" action=\"1\" active=\"1\" group=\"1\" "
                                        "text=\"dGNw\" />\r\n</root>")
                             .arg(version);
    // utf16() gives 16-bit units in host byte order after the little-endian mark; size() counts
    // those units, so the byte length is twice it.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

class RulePull : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp skips the test body.
        ASSERT_TRUE(dir_.isValid());
        install_ = dir_.filePath("install");
        source_ = dir_.filePath("updates");
        for (const char* sub : {"etc", "log", "template", "bin"})
            QDir().mkpath(install_ + "/" + sub);
        QDir().mkpath(source_);
        Write(install_ + "/etc/rulepull.conf", "# update source\nsource=../updates\n");
    }
    // ASSERT inside this void helper ends only the helper, so the caller goes on after a failed
    // open, with the failure recorded.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        // A missing file reads as empty, which equals the empty `before` of a case with nothing
        // installed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Installed() const { return install_ + "/template/default.template"; }
    QString Offered() const { return source_ + "/default.template"; }

    QTemporaryDir dir_;
    QString install_;
    QString source_;
};

TEST_F(RulePull, ReplacesTheLibraryOnlyWithANewerWellFormedOne) {
    struct Case {
        const char* installed; // nullptr: no library installed yet
        QByteArray offered;    // empty: nothing offered
        Kind kind;
    };
    // Versions compare as bytes, so an equal or smaller string is UpToDate; a file cut by 20 bytes
    // loses its closing tag, and an empty version counts as Invalid.
    const Case cases[] = {
        {"3.2.0417", TemplateBytes("3.2.0418"), Kind::Updated},
        {nullptr, TemplateBytes("1.0"), Kind::Updated},
        {"3.2.0417", TemplateBytes("3.2.0417"), Kind::UpToDate},
        {"3.2.0417", TemplateBytes("3.2.0400"), Kind::UpToDate},
        // Byte-wise order: "3.10" sorts before "3.9".
        {"3.9", TemplateBytes("3.10"), Kind::UpToDate},
        {"3.2.0417", TemplateBytes("3.2.0418").chopped(20), Kind::Invalid},
        {"3.2.0417", TemplateBytes(""), Kind::Invalid},
        {"3.2.0417", QByteArray(), Kind::NoSource},
    };
    for (const Case& c : cases) {
        // Both files are removed first so nothing from the previous case leaks into this one.
        QFile::remove(Installed());
        QFile::remove(Offered());
        const QByteArray before = c.installed ? TemplateBytes(c.installed) : QByteArray();
        if (c.installed)
            Write(Installed(), before);
        // An empty offer writes no file, which gives NoSource.
        if (!c.offered.isEmpty())
            Write(Offered(), c.offered);
        const rulepull::PullResult r =
            rulepull::PullLibrary(install_, rulepull::SourceFolder(install_));
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(r.kind, c.kind);
        // The installed file must equal the offered bytes exactly after an update, and must stay
        // unchanged (or still absent) in every other case.
        EXPECT_EQ(Read(Installed()), c.kind == Kind::Updated ? c.offered : before);
    }
}

TEST_F(RulePull, NeedsASourceFolder) {
    // A config without a source line gives an empty folder, and PullLibrary given an empty folder
    // reports NoSource.
    Write(install_ + "/etc/rulepull.conf", "other=1\n");
    EXPECT_TRUE(rulepull::SourceFolder(install_).isEmpty());
    EXPECT_EQ(rulepull::PullLibrary(install_, {}).kind, Kind::NoSource);
}

TEST_F(RulePull, TheToolFindsItsInstallationFromItsBinFolderAndLogsTheRun) {
    Write(Installed(), TemplateBytes("3.2.0417"));
    Write(Offered(), TemplateBytes("3.2.0500"));
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the install-path variable removed, the tool has to find its install folder from the bin
    // folder it runs in.
    env.remove("LARKSPUR_APP_PATH");
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(install_ + "/bin");
    tool.start(QStringLiteral(LARKSPUR_BIN_DIR "/rulepull"), {QStringLiteral("-auto")});
    // A tool that hangs fails here after 20 seconds instead of blocking the suite.
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(Read(Installed()), TemplateBytes("3.2.0500"));
    const QByteArray log = Read(install_ + "/log/rulepull.log");
    // The -auto run is expected to append a line tagged [auto] that names both versions.
    EXPECT_TRUE(log.contains("[auto] library updated from 3.2.0417 to 3.2.0500")) << log.data();
}

} // namespace
