#pragma once
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nbrlook {

// One entry of the kernel's neighbour table: an IPv4 ARP or an IPv6 neighbour entry.
struct Neighbour {
    QString address;
    int family = 4; // 4 or 6
    QString mac;    // empty while unresolved
    QString device;
    QStringList states; // the kernel's names: REACHABLE, STALE, FAILED, ...
    bool router = false;

    bool operator==(const Neighbour&) const = default;
};

struct NeighbourParse {
    QList<Neighbour> entries;
    QString error; // empty when the whole text was read
};

// iproute2's JSON form of the table (`ip -j neigh show`): an array of objects with "dst",
// "dev", "lladdr", "state" (an array of names) and "router" (present when set). Entries whose
// "dst" is not an address are left out and counted in the error; anything that is not such an
// array is an error.
NeighbourParse ParseNeighbourJson(QByteArrayView json);

// The first entry for `address` (compared as addresses, so "::1" finds "0::1"), or -1.
int FindNeighbour(const QList<Neighbour>& entries, const QHostAddress& address);

// An entry that gives a usable MAC address (not a failed or unfinished resolution).
bool IsResolved(const Neighbour& entry);

// A whole IP address as the operator types it: dotted IPv4 with four parts, or IPv6 (with a
// scope after "%" for link-local ones). Nothing for shorthand forms and host names.
std::optional<QHostAddress> ParseTypedAddress(const QString& text);

// Entries as tab-separated lines (address, MAC, interface, state), for the clipboard.
QString RowsAsText(const QList<Neighbour>& entries);

} // namespace nbrlook
