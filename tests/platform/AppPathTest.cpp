/*
 * Checks how AppPath::Resolve picks the installation folder and how AppFile and AppFileChecked
 * join a relative design path onto a folder. Each resolve case first builds an AppPathScope, which
 * sets or clears the environment variable and writes a settings file into a temporary system-scope
 * folder, so Resolve sees only that case's inputs; the scope must outlive the Resolve call. The
 * table fixes the order as option, then environment, then settings. The join cases fix how
 * backslashes, trailing separators and climbs out of the folder are handled.
 */
#include "platform/AppPath.h"
#include "platform/AppFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace lk;

namespace {

// Points the system-wide settings at a fresh folder and sets or clears the environment
// variable for one case; both are put back afterwards.
class AppPathScope {
public:
    AppPathScope(const std::optional<QByteArray>& env, const std::optional<QByteArray>& conf) {
        // Both the value and whether it was set are kept, because an empty variable and an unset
        // one differ and the destructor must bring back the right state.
        savedEnv_ = qgetenv(AppPath::kEnvironmentName);
        hadEnv_ = qEnvironmentVariableIsSet(AppPath::kEnvironmentName);
        if (env)
            qputenv(AppPath::kEnvironmentName, *env);
        else
            qunsetenv(AppPath::kEnvironmentName);
        // Sends system-scope native settings to the temporary folder so the machine's own settings
        // never reach a case; this has to happen before Resolve reads them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir_.path());
        if (conf) {
            QDir(settingsDir_.path()).mkpath(QStringLiteral("Corvane"));
            // Resolve is expected to read this file under the settings folder. When conf is absent
            // no file is written, and those cases expect NotFound.
            QFile file(settingsDir_.filePath(QStringLiteral("Corvane/ids v2.conf")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*conf);
        }
    }
    ~AppPathScope() {
        if (hadEnv_)
            qputenv(AppPath::kEnvironmentName, savedEnv_);
        else
            qunsetenv(AppPath::kEnvironmentName);
    }

private:
    // Removed together with the scope, taking the written settings file with it.
    QTemporaryDir settingsDir_;
    QByteArray savedEnv_;
    bool hadEnv_ = false;
};

// One row of the precedence table: the inputs option, env and conf, then the folder, source and
// error that Resolve must report for them.
struct PrecedenceCase {
    const char* name;
    QString option;
    std::optional<QByteArray> env;
    std::optional<QByteArray> conf;
    QString dir;
    AppPath::Source source;
    AppPath::Error error;
};

TEST(AppPathTest, OptionThenEnvironmentThenSettings) {
    // The key is spelled with %20, which is how QSettings writes a blank in an INI key; the
    // plain-blank case below expects a literal blank to be read as the same key.
    const QByteArray conf = "[General]\nApp%20Path=/opt/from-settings\n";
    // An empty option counts as not given and an empty environment value as unset, so both fall
    // through to settings. An empty settings value gives NotFound with an empty Dir and
    // Source::None.
    const std::vector<PrecedenceCase> cases = {
        {"option wins", "/opt/from-option", "/opt/from-env", conf, "/opt/from-option",
         AppPath::Source::Option, AppPath::Error::None},
        {"environment next", "", "/opt/from-env", conf, "/opt/from-env",
         AppPath::Source::Environment, AppPath::Error::None},
        {"settings last", "", std::nullopt, conf, "/opt/from-settings", AppPath::Source::Settings,
         AppPath::Error::None},
        {"empty environment is not set", "", "", conf, "/opt/from-settings",
         AppPath::Source::Settings, AppPath::Error::None},
        {"key with a plain blank", "", std::nullopt, "[General]\nApp Path=/opt/plain\n",
         "/opt/plain", AppPath::Source::Settings, AppPath::Error::None},
        {"trailing separators dropped", "/opt/x//", std::nullopt, std::nullopt, "/opt/x",
         AppPath::Source::Option, AppPath::Error::None},
        {"no settings file", "", std::nullopt, std::nullopt, "", AppPath::Source::None,
         AppPath::Error::NotFound},
        {"settings without the key", "", std::nullopt, "[General]\nOther=1\n", "",
         AppPath::Source::None, AppPath::Error::NotFound},
        {"empty value", "", std::nullopt, "[General]\nApp%20Path=\n", "", AppPath::Source::None,
         AppPath::Error::NotFound},
    };
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppPathScope scope(c.env, c.conf);
        const AppPath path = AppPath::Resolve(c.option);
        EXPECT_EQ(path.Dir(), c.dir);
        EXPECT_EQ(path.GetSource(), c.source);
        EXPECT_EQ(path.GetError(), c.error);
        // Ok() must be true in exactly the cases whose error is None.
        EXPECT_EQ(path.Ok(), c.error == AppPath::Error::None);
    }
}

TEST(AppPathTest, RelativeOptionBecomesAbsolute) {
    AppPathScope scope(std::nullopt, std::nullopt);
    const AppPath path = AppPath::Resolve(QStringLiteral("inst/../install"));
    // A relative option is expected to be resolved against the current folder and cleaned, so
    // inst/../install becomes <cwd>/install.
    EXPECT_EQ(path.Dir(), QDir::cleanPath(QDir::currentPath() + QStringLiteral("/install")));
}

TEST(AppFileTest, JoinsDesignPaths) {
    struct Case {
        QString app;
        QString rel;
        QString expected;
    };
    // Backslashes count as separators, a leading separator does not leave the app folder, trailing
    // ones are dropped, and an empty app folder yields a path rooted at /.
    const std::vector<Case> cases = {
        {"/opt/lk", "\\etc\\class.conf", "/opt/lk/etc/class.conf"},
        {"/opt/lk/", "\\log", "/opt/lk/log"},
        {"/opt/lk", "template/default.template", "/opt/lk/template/default.template"},
        {"/opt/lk", "\\help\\consolehelp\\", "/opt/lk/help/consolehelp"},
        {"", "\\etc\\console.conf", "/etc/console.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel.toStdString());
        EXPECT_EQ(AppFile(c.app, c.rel), c.expected);
    }
}

TEST(AppFileTest, CheckedJoinStaysInside) {
    struct Case {
        QString rel;
        std::optional<QString> expected;
    };
    // A .. that is only part of a name is allowed and a leading / stays inside the folder. Any ..
    // segment gives nullopt, even one like template/../log/x whose result would stay inside, and
    // so does an embedded NUL.
    const std::vector<Case> cases = {
        {"\\template\\mine.template", "/opt/lk/template/mine.template"},
        {"\\template\\a..b.template", "/opt/lk/template/a..b.template"},
        {"/etc/passwd", "/opt/lk/etc/passwd"},
        {"\\template\\..\\..\\etc\\passwd", std::nullopt},
        {"template/../log/x", std::nullopt},
        {"..", std::nullopt},
        {"\\template\\..", std::nullopt},
        {QStringLiteral("\\template\\a") + QChar(0) + QStringLiteral("b"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel.toStdString());
        EXPECT_EQ(AppFileChecked(QStringLiteral("/opt/lk"), c.rel), c.expected);
    }
}

} // namespace
