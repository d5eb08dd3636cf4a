#pragma once
#include <QString>

namespace tallyglass {

// The installation folder: --app-path, LARKSPUR_APP_PATH, the system setting, or else the
// parent of the bin folder the program was started in (the console starts it there) when that
// holds etc/db.conf. Empty when none is found.
QString FindInstallation(const QString& optionValue);

} // namespace tallyglass
