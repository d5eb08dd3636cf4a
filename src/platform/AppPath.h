#pragma once
#include <QString>

namespace lk {

// The installation directory every console file lives under. Looked up, first hit wins:
//   1. the --app-path option (the caller passes the parsed value; empty = not given),
//   2. the environment variable LARKSPUR_APP_PATH,
//   3. the system-wide settings "Corvane"/"ids v2", key "App Path" (on Linux the file
//      /etc/xdg/Corvane/ids v2.conf, line `App%20Path=DIR` in [General]).
// Finding none, or settings that cannot be read, is an error the caller reports; the path
// then stays empty and files resolve against the file-system root.
class AppPath {
public:
    enum class Source { None, Option, Environment, Settings };
    enum class Error { None, NotFound, SettingsUnreadable };

    static constexpr const char* kEnvironmentName = "LARKSPUR_APP_PATH";
    static constexpr const char* kSettingsOrganization = "Corvane";
    static constexpr const char* kSettingsApplication = "ids v2";
    static constexpr const char* kSettingsKey = "App Path";

    static AppPath Resolve(const QString& optionValue);

    bool Ok() const { return error_ == Error::None; }
    Error GetError() const { return error_; }
    Source GetSource() const { return source_; }
    // Absolute and without a trailing separator; empty when not found.
    const QString& Dir() const { return dir_; }

private:
    AppPath(QString dir, Source source, Error error)
        : dir_(std::move(dir)), source_(source), error_(error) {}

    QString dir_;
    Source source_ = Source::None;
    Error error_ = Error::NotFound;
};

} // namespace lk
