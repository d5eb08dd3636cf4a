#pragma once
#include <QHash>
#include <QList>
#include <QtGlobal>
#include <optional>

namespace lk::tools {

// Who is reachable where: each detector registers its (address, object type) on one detector
// connection; the first connection that registers an address also carries that address's host
// channel (object type 2).
class DetectorDirectory {
public:
    struct Entry {
        quint32 address;
        qint32 objectType;
        qint32 platform;
    };

    // False when the pair is already held by another connection.
    bool Register(quint64 connection, const Entry& entry);
    // Forgets every pair of the connection and returns them.
    QList<Entry> Drop(quint64 connection);

    std::optional<quint64> Detector(quint32 address, qint32 objectType) const;
    std::optional<quint64> HostChannel(quint32 address) const;
    bool IsRegistered(quint64 connection) const { return byConnection_.contains(connection); }
    bool Holds(quint64 connection, quint32 address) const;
    QList<quint64> Connections() const { return byConnection_.keys(); }
    int DetectorCount() const { return int(byPair_.size()); }

private:
    static quint64 Key(quint32 address, qint32 type) {
        return (quint64(address) << 32) | quint32(type);
    }

    QHash<quint64, quint64> byPair_; // (address, type) -> connection
    QHash<quint32, quint64> hosts_;  // address -> connection carrying its host channel
    QHash<quint64, QList<Entry>> byConnection_;
};

} // namespace lk::tools
