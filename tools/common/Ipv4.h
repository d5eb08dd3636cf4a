#pragma once
#include "messaging/Addresses.h"

#include <QString>
#include <optional>

namespace lk::tools {

// Addresses as the header carries them: host numbers, first octet most significant.
inline QString Dotted(quint32 host) {
    return DottedFromHost(host);
}
inline std::optional<quint32> ParseDotted(const QString& text) {
    return HostFromDotted(text);
}

} // namespace lk::tools
