#pragma once
#include <QIcon>
#include <QString>

namespace lk {

// The console's icons come from one maintained freedesktop icon theme, the same on every
// desktop: the copy an installation ships in share/icons when it has one, else the system's.
namespace IconTheme {

inline constexpr const char* kName = "breeze";

// Puts the installation's share/icons and the system folders on the theme search path and
// selects the theme when it is found there. Returns whether it was found.
bool Use(const QString& appPath);

// The theme's icon of that name; the fallback (a style's standard icon) without a theme.
QIcon Named(const char* name, const QIcon& fallback = {});

} // namespace IconTheme

} // namespace lk
