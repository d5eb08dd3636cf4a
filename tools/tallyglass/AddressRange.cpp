/*
 * Parses an operator's IPv4 address or CIDR block into an inclusive range of host numbers, and
 * writes a range back as text. Parse clears the host bits under the prefix. Text prints an aligned
 * power-of-two block as a prefix and any other range as first-last.
 */
#include "tallyglass/AddressRange.h"

#include "messaging/Addresses.h"

namespace tallyglass {

namespace {

constexpr int kAddressBits = 32;

// The mask of a prefix length 0..32 (shifting a 32-bit value by 32 is undefined).
quint32 PrefixMask(int length) {
    // Example: length 24 gives 0xFFFFFF00, and length 0 gives 0, a range over every address.
    return length == 0 ? 0u : ~quint32(0) << (kAddressBits - length);
}

} // namespace

std::optional<AddressRange> AddressRange::Parse(QStringView text) {
    const QStringView trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf(u'/');
    const QStringView addressPart = slash < 0 ? trimmed : trimmed.left(slash);
    const std::optional<quint32> host = lk::HostFromDotted(addressPart.toString());
    // Blanks between the address and the slash are refused, because the address part must equal
    // its trimmed form.
    if (!host || addressPart.trimmed().size() != addressPart.size())
        return std::nullopt;
    if (slash < 0)
        return Single(*host);
    const QStringView lengthPart = trimmed.mid(slash + 1);
    // One or two digits, with no sign.
    if (lengthPart.isEmpty() || lengthPart.size() > 2)
        return std::nullopt;
    int length = 0;
    for (QChar c : lengthPart) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        length = length * 10 + (c.unicode() - u'0');
    }
    if (length > kAddressBits)
        return std::nullopt;
    const quint32 mask = PrefixMask(length);
    return AddressRange{*host & mask, (*host & mask) | ~mask};
}

QString AddressRange::Text() const {
    if (first == last)
        return lk::DottedFromHost(first);
    const quint32 span = last - first;
    // A block: the span is all ones below some bit and the start is aligned to it.
    if ((span & (span + 1)) == 0 && (first & span) == 0) {
        int length = kAddressBits;
        for (quint32 s = span; s; s >>= 1)
            --length;
        return lk::DottedFromHost(first) + u'/' + QString::number(length);
    }
    return lk::DottedFromHost(first) + u'-' + lk::DottedFromHost(last);
}

} // namespace tallyglass
