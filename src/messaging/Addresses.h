#pragma once
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <optional>

namespace lk {

// On the wire an IPv4 address is a host number (first octet most significant). Records keep
// addresses in network byte order; the address book and the name cache keep host numbers.
inline quint32 HostToNet(quint32 host) {
    return qToBigEndian(host);
}
inline quint32 NetToHost(quint32 net) {
    return qFromBigEndian(net);
}

// "a.b.c.d" of a host number.
QString DottedFromHost(quint32 host);
inline QString DottedFromNet(quint32 net) {
    return DottedFromHost(NetToHost(net));
}
// Parses a dotted IPv4 address (four decimal parts 0-255, nothing else).
std::optional<quint32> HostFromDotted(const QString& text);

} // namespace lk
