/*
 * Finds the effective user's login name with the reentrant password-database lookup and falls back
 * to the USER environment variable when that lookup fails.
 */
#include "platform/OsUser.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace lk {

QString OsUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, so 16384 bytes are used instead.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace lk
