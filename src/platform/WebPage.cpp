/*
 * Hands only valid http and https URLs, with the scheme compared case-insensitively, to Qt's
 * desktop services.
 */
#include "platform/WebPage.h"

#include <QDesktopServices>

namespace lk {

bool OpenWebPage(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace lk
