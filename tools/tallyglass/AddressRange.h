#pragma once
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace tallyglass {

// An inclusive range of IPv4 host numbers (first octet most significant), written by the
// operator as one address ("10.1.2.3") or a CIDR block ("10.1.0.0/16"). The archive keeps
// every address also as such a number, so a range filter is a range over an index.
struct AddressRange {
    quint32 first = 0;
    quint32 last = 0;

    // Nothing for text that is neither. Host bits under the prefix are ignored: "10.1.2.3/16"
    // is 10.1.0.0 to 10.1.255.255.
    static std::optional<AddressRange> Parse(QStringView text);
    static AddressRange Single(quint32 host) { return {host, host}; }

    // "a.b.c.d" for a single address, else "a.b.c.d/n" when the range is a block, else
    // "first-last".
    QString Text() const;

    bool operator==(const AddressRange&) const = default;
};

} // namespace tallyglass
