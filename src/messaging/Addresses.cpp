/*
 * Converts between host-order IPv4 numbers, first octet most significant, and dotted text.
 */
#include "messaging/Addresses.h"

#include <QStringList>

namespace lk {

QString DottedFromHost(quint32 host) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(host >> 24)
        .arg((host >> 16) & 0xFF)
        .arg((host >> 8) & 0xFF)
        .arg(host & 0xFF);
}

std::optional<quint32> HostFromDotted(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 host = 0;
    for (const QString& p : parts) {
        // The length check rejects "0001". The digit check below rejects signs or spaces that
        // toUInt alone need not reject.
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        bool ok = false;
        const uint v = p.toUInt(&ok, 10);
        if (!ok || v > 255)
            return std::nullopt;
        for (QChar c : p)
            if (!c.isDigit())
                return std::nullopt;
        host = (host << 8) | v;
    }
    return host;
}

} // namespace lk
