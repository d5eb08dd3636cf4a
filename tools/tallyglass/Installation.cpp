/*
 * Finds the installation folder. It takes AppPath's resolution of the option when that succeeds;
 * otherwise it uses the parent of a current folder named bin that holds etc/db.conf, and otherwise
 * it returns empty.
 */
#include "tallyglass/Installation.h"

#include "platform/AppPath.h"

#include <QDir>
#include <QFileInfo>

namespace tallyglass {

QString FindInstallation(const QString& optionValue) {
    const lk::AppPath resolved = lk::AppPath::Resolve(optionValue);
    if (resolved.Ok())
        return resolved.Dir();
    QDir dir = QDir::current();
    // cdUp runs only when the current folder is named bin, and the check reads the folder it moved
    // to.
    if (dir.dirName() == u"bin" && dir.cdUp() &&
        QFileInfo(dir.filePath(QStringLiteral("etc/db.conf"))).isFile())
        return dir.absolutePath();
    return {};
}

} // namespace tallyglass
