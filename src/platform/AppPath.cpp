/*
 * Resolves the installation directory from the option, then the environment, then the system-wide
 * settings; the first non-empty value wins and is made absolute and cleaned.
 */
#include "platform/AppPath.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace lk {

namespace {
QString Normalized(const QString& dir) {
    // A relative value is made absolute against the current working directory.
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}
} // namespace

AppPath AppPath::Resolve(const QString& optionValue) {
    if (!optionValue.isEmpty())
        return AppPath(Normalized(optionValue), Source::Option, Error::None);

    const QString fromEnv = qEnvironmentVariable(kEnvironmentName);
    if (!fromEnv.isEmpty())
        return AppPath(Normalized(fromEnv), Source::Environment, Error::None);

    QSettings settings(QSettings::SystemScope, kSettingsOrganization, kSettingsApplication);
    const QString fromSettings = settings.value(kSettingsKey).toString();
    // Status is checked before emptiness, so an unreadable settings store is reported as
    // unreadable rather than as not found.
    if (settings.status() != QSettings::NoError)
        return AppPath(QString(), Source::None, Error::SettingsUnreadable);
    if (fromSettings.isEmpty())
        return AppPath(QString(), Source::None, Error::NotFound);
    return AppPath(Normalized(fromSettings), Source::Settings, Error::None);
}

} // namespace lk
