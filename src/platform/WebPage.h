#pragma once
#include <QUrl>

namespace lk {

// Opens a web page in the desktop's default browser. Only http and https addresses are
// handed on; false for anything else or when no browser takes it.
bool OpenWebPage(const QUrl& url);

} // namespace lk
