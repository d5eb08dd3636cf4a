#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace rulepull {

// The installed library's version ("" when there is none or it has no version).
QString InstalledVersion(const QString& appPath);

// Replaces template/default.template with `library`: the old file is kept as
// default.template.bak, and the new one is written beside it and renamed over it, so the
// console never reads half a library. Nothing when done, else why not.
std::optional<QString> InstallLibrary(const QString& appPath, const QByteArray& library);

} // namespace rulepull
