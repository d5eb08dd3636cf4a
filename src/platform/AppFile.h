#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace lk {

// Files are named as the installation directory followed by a relative path (the fixed ones
// are in InstallPaths, "etc/class.conf"; "\" is taken as "/" too). This joins the two into a
// native path with "/" only.
// With an empty installation directory the result is rooted at "/", as the lookup rule for
// a missing directory says. For fixed paths of the program only: ".." is resolved, not
// refused.
QString AppFile(const QString& appPath, QStringView relativePath);

// The same join for paths that contain text from outside (file names typed by the operator
// or received from a peer): nothing when any component is "..", or the text holds a NUL, so
// the result never leaves the installation directory.
std::optional<QString> AppFileChecked(const QString& appPath, QStringView relativePath);

} // namespace lk
