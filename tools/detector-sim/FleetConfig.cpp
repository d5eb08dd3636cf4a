/*
 * Turns detector descriptions into DetectorConfig values, from a comma-separated spec, from
 * scenario text with one whitespace-separated spec per line, or from a generated mixed fleet. Both
 * parsers go through FromParts. It accepts addresses above zero and below kBroadcastHost, detector
 * object types and platforms the message catalog names, and an optional non-negative alert rate.
 */
#include "detector-sim/SimOptions.h"

#include "common/Ipv4.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"

#include <QRegularExpression>
#include <QStringList>

namespace lk::tools {

bool FleetConfig::AllowedType(int t) {
    // Every object type the console keeps detector rows for; 2 (the channel), 6 (a console)
    // and 10 (the broadcast) are not detectors.
    return t == ObjType::NetworkDetector || t == ObjType::FirewallAdapter ||
           t == ObjType::AlertServer || t == ObjType::UpperController || t == ObjType::Scanner ||
           t == ObjType::IisProtector || t == ObjType::HostFirewall ||
           t == ObjType::FileProtection || t == ObjType::IntranetDetector;
}

bool FleetConfig::AllowedPlatform(int p) {
    // A platform counts as known when the catalog gives it a name other than its default text;
    // 65535 is refused outright.
    return p != 65535 &&
           MessageCatalog::PlatformName(p) != QLatin1String(MessageCatalog::kDefaultText);
}

namespace {
std::optional<DetectorConfig> FromParts(const QStringList& parts, QString* why) {
    if (parts.size() < 3 || parts.size() > 4) {
        *why = QStringLiteral("expected ADDRESS TYPE PLATFORM [RATE]");
        return std::nullopt;
    }
    DetectorConfig config;
    const auto address = ParseDotted(parts[0]);
    bool okType = false, okPlatform = false;
    config.objectType = parts[1].toInt(&okType);
    config.platform = parts[2].toInt(&okPlatform);
    // Zero and every address from kBroadcastHost up are refused.
    if (!address || *address == 0 || *address >= kBroadcastHost) {
        *why = QStringLiteral("bad address ") + parts[0];
        return std::nullopt;
    }
    config.address = *address;
    if (!okType || !FleetConfig::AllowedType(config.objectType)) {
        *why = QStringLiteral("object type not allowed: ") + parts[1];
        return std::nullopt;
    }
    if (!okPlatform || !FleetConfig::AllowedPlatform(config.platform)) {
        *why = QStringLiteral("unknown platform: ") + parts[2];
        return std::nullopt;
    }
    // Without a fourth part alertsPerSecond keeps the value DetectorConfig gives it.
    if (parts.size() == 4) {
        bool ok = false;
        const double rate = parts[3].toDouble(&ok);
        if (!ok || rate < 0) {
            *why = QStringLiteral("bad alert rate: ") + parts[3];
            return std::nullopt;
        }
        config.alertsPerSecond = rate;
    }
    return config;
}
} // namespace

std::optional<DetectorConfig> FleetConfig::ParseDetector(const QString& text, QString* why) {
    return FromParts(text.split(','), why);
}

std::optional<QList<DetectorConfig>> FleetConfig::ParseScenario(const QString& text, QString* why) {
    QList<DetectorConfig> configs;
    int lineNo = 0;
    // Blank and comment lines are counted too, so an error names the line as it stands in the
    // text.
    for (QString line : text.split('\n')) {
        ++lineNo;
        // Everything after # is a comment, and a line that is only a comment is skipped below.
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        const QStringList parts =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        QString reason;
        auto config = FromParts(parts, &reason);
        if (!config) {
            *why = QStringLiteral("line %1: %2").arg(lineNo).arg(reason);
            return std::nullopt;
        }
        configs.append(*config);
    }
    return configs;
}

QList<DetectorConfig> FleetConfig::Mixed(int count) {
    // Mostly network detectors on the three platforms, with intranet detectors and firewall
    // adapters among them; every fifth host also runs a firewall adapter at the same address.
    static const int kPattern[][2] = {{1, 6}, {1, 7}, {1, 3}, {16, 3}, {1, 6}, {4, 7}, {1, 3}};
    QList<DetectorConfig> configs;
    // Addresses count up from this one, one per pattern step: step 4 is 10.10.0.5.
    const quint32 base = *ParseDotted(QStringLiteral("10.10.0.1"));
    quint32 host = 0;
    while (configs.size() < count) {
        // Each row is {object type, platform}, and the seven rows repeat.
        const auto& p = kPattern[host % std::size(kPattern)];
        configs.append({base + host, p[0], p[1], std::nullopt});
        // On every fifth step whose row is a network detector, the same address also gets a
        // firewall adapter, unless count has already been reached, so the result never exceeds
        // count.
        if (host % 5 == 4 && p[0] == ObjType::NetworkDetector && configs.size() < count)
            configs.append({base + host, ObjType::FirewallAdapter, p[1], std::nullopt});
        ++host;
    }
    return configs;
}

} // namespace lk::tools
