#pragma once
#include "alerts/AddressBook.h"
#include "alerts/NameCache.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QObject;

namespace lk {

class HostNameLookup;

// How the alert tree shows source and destination addresses; the numbers are the values of
// the console setting "enabledaddrbook".
enum class IpDisplayMode { IpOnly = 0, MachineName = 1, AddressBook = 2 };

enum class AddressSide { Source = 0, Destination = 1 };

// The source and destination texts of alert rows in the current display mode. In the machine
// name mode an address missing from the name cache shows dotted and starts a reverse lookup,
// at most one per side at a time; the answer comes back as window message 1148 (source) or
// 1149 (destination) to the reply target, which hands it to ResolveReply.
class IpDisplay {
public:
    IpDisplay(std::shared_ptr<NameCache> names, std::shared_ptr<const AddressBook> book,
              std::shared_ptr<HostNameLookup> lookup, QObject* replyTarget);

    void SetMode(IpDisplayMode mode) { mode_ = mode; }
    IpDisplayMode Mode() const { return mode_; }

    // `address` in network byte order.
    QString DisplayAddress(quint32 address, AddressSide side);
    // The name the current mode shows for an address, or nothing when it shows the dotted
    // address; starts a lookup as DisplayAddress does.
    std::optional<QString> NameOf(quint32 address, AddressSide side);
    void ResolveReply(AddressSide side, qint64 second, const QVariant& payload);
    bool IsPending(AddressSide side) const { return pending_[int(side)]; }

    // The window message that answers a side's lookups, and the side of a message number.
    static int MessageOf(AddressSide side);
    static std::optional<AddressSide> SideOf(int messageNumber);

    // Whether an address (host byte order) lies in a node of the address book.
    bool InAddressBook(quint32 host) const;

    NameCache& Names() { return *names_; }
    const AddressBook& Book() const { return *book_; }

private:
    std::shared_ptr<NameCache> names_;
    std::shared_ptr<const AddressBook> book_;
    std::shared_ptr<HostNameLookup> lookup_;
    QObject* replyTarget_;
    IpDisplayMode mode_ = IpDisplayMode::MachineName;
    bool pending_[2] = {false, false};
};

// Empties the name cache after the operator's yes; an empty cache only gets a notice.
void ClearNameCache(NameCache& names);

} // namespace lk
