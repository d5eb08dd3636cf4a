/*
 * Records which connection owns each detector, keyed by address and object type, and which
 * connection serves each address as its host channel. Register gives a pair to the first
 * connection that claims it, and gives an address to the first connection with a detector there.
 * Drop removes all of a connection's entries and returns them. It hands each host channel it held
 * to another connection that has a detector at that address, if one exists. Detector and
 * HostChannel look up the current owners.
 */
#include "toi-service/DetectorDirectory.h"

namespace lk::tools {

bool DetectorDirectory::Register(quint64 connection, const Entry& entry) {
    const quint64 key = Key(entry.address, entry.objectType);
    // A pair already held is not added again: the claim succeeds only for the connection that
    // holds it.
    if (auto it = byPair_.constFind(key); it != byPair_.constEnd())
        return it.value() == connection;
    byPair_.insert(key, connection);
    if (!hosts_.contains(entry.address))
        hosts_.insert(entry.address, connection);
    byConnection_[connection].append(entry);
    return true;
}

QList<DetectorDirectory::Entry> DetectorDirectory::Drop(quint64 connection) {
    // Taking the connection's list removes it before the search below, so a dropped connection
    // never takes over its own addresses.
    const QList<Entry> entries = byConnection_.take(connection);
    for (const Entry& e : entries) {
        byPair_.remove(Key(e.address, e.objectType));
        if (hosts_.value(e.address) == connection) {
            hosts_.remove(e.address);
            // Another connection with a detector at this address takes over the channel.
            for (auto it = byConnection_.cbegin(); it != byConnection_.cend(); ++it) {
                bool found = false;
                for (const Entry& other : it.value())
                    found = found || other.address == e.address;
                if (found) {
                    hosts_.insert(e.address, it.key());
                    break;
                }
            }
        }
    }
    return entries;
}

std::optional<quint64> DetectorDirectory::Detector(quint32 address, qint32 objectType) const {
    if (auto it = byPair_.constFind(Key(address, objectType)); it != byPair_.constEnd())
        return it.value();
    return std::nullopt;
}

std::optional<quint64> DetectorDirectory::HostChannel(quint32 address) const {
    if (auto it = hosts_.constFind(address); it != hosts_.constEnd())
        return it.value();
    return std::nullopt;
}

bool DetectorDirectory::Holds(quint64 connection, quint32 address) const {
    for (const Entry& e : byConnection_.value(connection))
        if (e.address == address)
            return true;
    return false;
}

} // namespace lk::tools
