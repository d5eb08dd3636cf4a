#pragma once
#include <QString>

namespace lk {

// The login name of the operating-system user running this process; empty when unknown.
QString OsUserName();

} // namespace lk
