#pragma once
#include <QString>
#include <optional>

namespace lk::tools {

// Addresses as the header carries them: host numbers, first octet most significant.
QString Dotted(quint32 host);
std::optional<quint32> ParseDotted(const QString& text);

} // namespace lk::tools
