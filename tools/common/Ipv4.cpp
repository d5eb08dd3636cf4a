#include "common/Ipv4.h"

#include <QStringList>

namespace lk::tools {

QString Dotted(quint32 host) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(host >> 24)
        .arg((host >> 16) & 0xFF)
        .arg((host >> 8) & 0xFF)
        .arg(host & 0xFF);
}

std::optional<quint32> ParseDotted(const QString& text) {
    const QStringList parts = text.trimmed().split('.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const uint octet = p.toUInt(&ok);
        // Refuses empty parts and parts longer than three characters as well as values above 255,
        // so "1..2.3" and "0001.2.3.4" both fail.
        if (!ok || octet > 255 || p.isEmpty() || p.size() > 3)
            return std::nullopt;
        value = (value << 8) | octet;
    }
    return value;
}

} // namespace lk::tools
