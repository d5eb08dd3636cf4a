/*
 * Presents a list of neighbour entries as a flat, read-only table for Qt views. Reset replaces the
 * whole list between the begin and end reset notifications, so views never see a half-updated
 * list. Display text and a separate sort key are served from the same entries. Only the address
 * column has a sort key that differs from its display text.
 */
#include "nbrlook/NeighbourModel.h"

namespace nbrlook {

namespace {

// Addresses as a text that sorts by value: family, then the 16 address bytes in hex.
QString AddressKey(const Neighbour& n) {
    // The sort key is built from the address text again on every call. It never changes the stored
    // text.
    const QHostAddress address(n.address);
    const Q_IPV6ADDR bytes = n.family == 4 ? QHostAddress(address.toIPv4Address()).toIPv6Address()
                                           : address.toIPv6Address();
    return QString::number(n.family) +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.c), 16).toHex());
}

} // namespace

void NeighbourModel::Reset(QList<Neighbour> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int NeighbourModel::rowCount(const QModelIndex& parent) const {
    // A flat table has no children, so any valid parent gets 0 rows and 0 columns.
    return parent.isValid() ? 0 : int(entries_.size());
}

int NeighbourModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NeighbourModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const Neighbour& n = entries_.at(index.row());
    if (role != Qt::DisplayRole && role != kSortRole)
        return {};
    switch (index.column()) {
    case Address:
        return role == kSortRole ? AddressKey(n) : n.address;
    case Mac:
        return n.mac;
    case Device:
        return n.device;
    case State:
        // Example: states REACHABLE on a router show as "REACHABLE (路由器)".
        return n.states.join(QLatin1Char(',')) +
               (n.router ? QStringLiteral(" (路由器)") : QString());
    case Family:
        return n.family == 4 ? QStringLiteral("IPv4 (ARP)") : QStringLiteral("IPv6");
    default:
        return {};
    }
}

QVariant NeighbourModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[ColumnCount] = {"IP 地址", "MAC 地址", "接口", "状态", "类型"};
    // Titles follow the Column order. Sections outside 0 to 4 get no title.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

} // namespace nbrlook
