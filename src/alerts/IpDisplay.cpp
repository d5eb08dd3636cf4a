/*
 * Turns alert addresses into the texts shown for them: the dotted address, a cached machine name
 * or an address book node's name, chosen by the current mode. In the machine name mode a cache
 * miss starts a reverse lookup through the shared HostNameLookup, and the answer comes back as a
 * window message for that side. The receiver maps the message back with SideOf and passes it to
 * ResolveReply, which fills the name cache and clears that side's pending flag so a later miss can
 * look up again.
 */
#include "alerts/IpDisplay.h"

#include "messaging/Addresses.h"
#include "platform/HostNameLookup.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"

namespace lk {

// A null cache or book is replaced by an empty one, so NameOf can use both without checks; a null
// lookup only turns reverse lookups off.
IpDisplay::IpDisplay(std::shared_ptr<NameCache> names, std::shared_ptr<const AddressBook> book,
                     std::shared_ptr<HostNameLookup> lookup, QObject* replyTarget)
    : names_(names ? std::move(names) : std::make_shared<NameCache>()),
      book_(book ? std::move(book) : std::make_shared<AddressBook>()), lookup_(std::move(lookup)),
      replyTarget_(replyTarget) {}

int IpDisplay::MessageOf(AddressSide side) {
    return side == AddressSide::Source ? WM_HOSTNAME_SRC : WM_HOSTNAME_DST;
}

// Any message number other than the two that MessageOf returns yields nothing, so the receiver can
// ignore it.
std::optional<AddressSide> IpDisplay::SideOf(int messageNumber) {
    if (messageNumber == WM_HOSTNAME_SRC)
        return AddressSide::Source;
    if (messageNumber == WM_HOSTNAME_DST)
        return AddressSide::Destination;
    return std::nullopt;
}

QString IpDisplay::DisplayAddress(quint32 address, AddressSide side) {
    const std::optional<QString> name = NameOf(address, side);
    return name ? *name : DottedFromNet(address);
}

std::optional<QString> IpDisplay::NameOf(quint32 address, AddressSide side) {
    // The caller passes network byte order, but the cache and the book are keyed in host order.
    const quint32 host = NetToHost(address);
    switch (mode_) {
    case IpDisplayMode::IpOnly:
        break;
    case IpDisplayMode::MachineName: {
        if (const QString* name = names_->Find(host))
            return *name;
        // A side has at most one lookup outstanding: while it is pending, further misses on that
        // side show dotted and send no request, so those addresses are looked up only on a later
        // call.
        bool& pending = pending_[int(side)];
        if (!pending && lookup_) {
            pending = true;
            lookup_->LookupAddress(host, replyTarget_, MessageOf(side));
        }
        break;
    }
    case IpDisplayMode::AddressBook:
        if (const AddressNode* node = book_->FindByAddress(host))
            return node->name;
        break;
    }
    return std::nullopt;
}

void IpDisplay::ResolveReply(AddressSide side, qint64 second, const QVariant& payload) {
    const HostNameReply reply = HostNameLookup::ReplyOf(second, payload);
    if (reply.error == 0)
        names_->Insert(reply.address, reply.name);
    // The flag is cleared even when the lookup failed, so the next miss on this side asks again;
    // failures are never cached.
    pending_[int(side)] = false;
}

bool IpDisplay::InAddressBook(quint32 host) const {
    return book_->FindByAddress(host) != nullptr;
}

void ClearNameCache(NameCache& names) {
    const QString caption = QStringLiteral("信息");
    if (names.IsEmpty()) {
        MessageBox::Current().Show(caption, QStringLiteral("当前记录中没有数据，不需要清空"),
                                   MessageBox::Icon::Information, MessageBox::Ok);
        return;
    }
    const auto answer = MessageBox::Current().Show(
        caption,
        QStringLiteral("确定删除当前IP和机器名(域名)对应关系的%1条记录吗？").arg(names.Count()),
        MessageBox::Icon::Warning, MessageBox::Yes | MessageBox::No);
    if (answer == MessageBox::Answer::Yes)
        names.Clear();
}

} // namespace lk
