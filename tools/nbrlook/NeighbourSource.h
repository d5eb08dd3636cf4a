#pragma once
#include "nbrlook/NeighbourTable.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

namespace nbrlook {

// Reads the kernel's neighbour table through iproute2 (`ip -j neigh show`), without blocking.
class NeighbourSource : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;

    explicit NeighbourSource(QObject* parent = nullptr);
    ~NeighbourSource() override;

    // The ip program from the system folders (the search path is not used), empty when none.
    static QString IpProgram();
    static QStringList Arguments() {
        return {QStringLiteral("-j"), QStringLiteral("neigh"), QStringLiteral("show")};
    }

    // Starts a read; a read under way is left to finish (false).
    bool Read();
    bool Busy() const { return process_ != nullptr; }

signals:
    // `problem` says what could not be read (the table may still hold entries).
    void tableRead(const QList<nbrlook::Neighbour>& entries, const QString& problem);

private:
    void Done(const QList<Neighbour>& entries, const QString& problem);

    QProcess* process_ = nullptr;
    QTimer* timer_;
};

// Makes the kernel resolve an address that is not in the table: one UDP datagram to the
// discard port. The table is read again afterwards.
bool ReachOnce(const QHostAddress& address);

} // namespace nbrlook
