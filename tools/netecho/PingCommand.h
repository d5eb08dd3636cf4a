#pragma once
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace netecho {

// What the operator typed as the target, checked: an IP address, or a host name to resolve.
struct PingTarget {
    std::optional<QHostAddress> address; // set for an address
    QString hostName;                    // set for a name (ASCII form), resolved before pinging

    // An IPv4 address in dotted form (four parts), an IPv6 address, or a host name: labels of
    // letters, digits and hyphens (not at either end) separated by dots, at most 253
    // characters; international names are taken in their ASCII form. Anything else gives the
    // reason it was refused.
    static std::variant<PingTarget, QString> Check(const QString& typed);
};

// How to ping. A count of 0 pings until stopped.
struct PingOptions {
    static constexpr int kMaxCount = 100000;
    static constexpr int kMinIntervalMs = 200; // what ping allows without privileges
    static constexpr int kMaxIntervalMs = 60000;
    static constexpr int kMaxSize = 65507;
    static constexpr int kMaxTimeout = 60;

    int count = 4;
    int intervalMs = 1000;
    int size = 56;      // payload bytes
    int timeoutSec = 2; // wait for each reply

    // The first value out of range, as the reason; nothing when all are in range.
    std::optional<QString> Check() const;
};

// The system's ping program (from the system folders; the search path is not used), empty
// when there is none.
QString PingProgram();

// The argument list for one run against an address: numeric output, a line for every reply
// that does not come in time, the address family, the options, then "--" and the address.
QStringList PingArguments(const QHostAddress& address, const PingOptions& options);

} // namespace netecho
