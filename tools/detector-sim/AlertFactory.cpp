/*
 * Builds the text bodies of simulated detector alerts as CRLF-terminated "Key:value" lines, with
 * one layout for network detectors and one for intranet detectors. Each body takes the rule id,
 * classification bits and name from a RuleEvent. Everything else comes from the caller's Rng:
 * addresses, ports, MACs, action bits and repeat counts, plus a captured payload for network
 * alerts. For network alerts, ServicePort turns the classification into a destination port, and
 * Payload uses that port to choose the readable part of the capture.
 */
#include "detector-sim/AlertFactory.h"

#include "common/Ipv4.h"
#include "public/Base64.h"
#include "public/GbkText.h"

namespace lk::tools {

namespace {
// Inclusive on both ends, as uniform_int_distribution is: Pick(rng, 0, 4) can return 4, which is
// why callers pass size - 1 as the upper bound.
quint32 Pick(Rng& rng, quint32 lo, quint32 hi) {
    return std::uniform_int_distribution<quint32>(lo, hi)(rng);
}

// A draw in [0, 1) compared with p, so p = 0 never fires and p = 1 always does.
bool Chance(Rng& rng, double p) {
    return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

// Outside attackers come from a few public ranges, inside hosts from the protected networks.
quint32 OutsideAddress(Rng& rng) {
    // Each table entry sets only the top byte, and the draw is at most 0xFEFEFE, so OR-ing fills
    // the lower 24 bits without touching the prefix.
    static const quint32 kNets[] = {0x3D000000, 0xCA000000, 0xDA000000, 0x7B000000, 0x3A000000};
    return kNets[Pick(rng, 0, std::size(kNets) - 1)] | Pick(rng, 0x010101, 0xFEFEFE);
}

// Seven in ten inside hosts fall in one /24 at .2 to .60; the rest fall in a /16 whose low part
// runs from 1 to 0x3FE, that is last two bytes 0.1 to 3.254.
quint32 InsideAddress(Rng& rng) {
    return Chance(rng, 0.7) ? 0xC0A80100 | Pick(rng, 2, 60)     // 192.168.1.x servers
                            : 0x0A0A0000 | Pick(rng, 1, 0x3FE); // 10.10.x.x
}

// The vendor draw fills bytes 0 to 2 and the device draw bytes 3 to 5. toHex puts the first
// character of separator between bytes. With "" that character is the terminating zero, which
// toHex treats as no separator, giving 12 bare hex digits.
QByteArray Mac(Rng& rng, const char* separator) {
    static const quint32 kVendors[] = {0x000C29, 0x00E04C, 0x001B21, 0x3C970E, 0x0050BA};
    const quint32 vendor = kVendors[Pick(rng, 0, std::size(kVendors) - 1)];
    const quint32 device = Pick(rng, 0, 0xFFFFFF);
    const quint8 b[6] = {quint8(vendor >> 16), quint8(vendor >> 8), quint8(vendor),
                         quint8(device >> 16), quint8(device >> 8), quint8(device)};
    return QByteArray(reinterpret_cast<const char*>(b), 6).toHex(*separator).toUpper();
}

// Ports without a case start with an empty payload. The filler adds 16 to 160 bytes, each 0x90
// half the time and a random byte otherwise. The final left(limit) trims the tail, so a long HTTP
// prefix plus 160 filler bytes is cut at 384.
QByteArray Payload(quint16 port, Rng& rng, int limit) {
    QByteArray p;
    switch (port) {
    case 80:
        p = "GET /cgi-bin/" + QByteArray::number(Pick(rng, 1, 999)) +
            ".cgi?cmd=%2e%2e%2f%2e%2e%2fetc%2fpasswd HTTP/1.0\r\nHost: www\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0)\r\n\r\n";
        break;
    case 21:
        p = "USER anonymous\r\nPASS guest@\r\nSITE EXEC %p%p%p%p\r\n";
        break;
    case 23:
    case 513:
        p = "\xff\xfd\x18\xff\xfd\x20login: root\r\n";
        break;
    case 25:
        p = "HELO x\r\nMAIL FROM:<|/bin/sh>\r\nRCPT TO:<root>\r\n";
        break;
    case 53:
        p = QByteArray::fromHex("1a2b01000001000000000000076578616d706c6503636f6d0000ff0001");
        break;
    case 139:
    case 445:
        p = QByteArray::fromHex("00000085ff534d4272000000001853c8") + "NT LM 0.12";
        break;
    default:
        break;
    }
    // Shellcode-like filler after the readable part.
    const int extra = int(Pick(rng, 16, 160));
    for (int i = 0; i < extra; ++i)
        p += char(Chance(rng, 0.5) ? 0x90 : Pick(rng, 0, 255));
    return p.left(limit);
}
} // namespace

// The shift and mask take five bits from bit 20, so the index is 0 to 31 and always inside kPorts.
// Indexes 0, 17 and 31 hold 0 and get a random port from 1 to 1023. Example: groups 0x00100000
// gives index 1, port 80.
quint16 AlertFactory::ServicePort(quint32 groups, Rng& rng) {
    // Well-known ports of the service codes in bits 20 to 25 of the classification.
    static const quint16 kPorts[32] = {0,    80,  80,  21,  23,   110, 139,  22,  25,  143,  53,
                                       69,   79,  88,  98,  389,  111, 0,    514, 513, 1433, 515,
                                       6667, 113, 873, 161, 1812, 445, 2401, 67,  119, 0};
    const quint16 port = kPorts[(groups >> 20) & 0x1F];
    return port ? port : quint16(Pick(rng, 1, 1023));
}

// kLogged is always set; the console bit is set 97% of the time, beep 2% and the 0x2 log bit 10%.
QByteArray AlertFactory::Network(const RuleEvent& event, Rng& rng, quint32 time) const {
    quint32 actions = kLogged;
    if (!Chance(rng, 0.03))
        actions |= kShowOnConsole;
    if (Chance(rng, 0.02))
        actions |= kBeep;
    if (Chance(rng, 0.1))
        actions |= 0x2; // XML log
    // 85% of alerts are inbound, from an outside source to an inside target; the rest run the
    // other way.
    const bool inbound = Chance(rng, 0.85);
    const quint32 src = inbound ? OutsideAddress(rng) : InsideAddress(rng);
    const quint32 dst = inbound ? InsideAddress(rng) : OutsideAddress(rng);
    const quint16 dstPort = ServicePort(event.groups, rng);
    const quint16 srcPort = quint16(Pick(rng, 1025, 65535));
    // The payload depends on the destination port, so ServicePort has to run before this line.
    const QByteArray raw = Payload(dstPort, rng, kMaxRawBytes);
    // Four in five alerts report a single occurrence; the rest report 2 to 40.
    const quint32 repeats = Chance(rng, 0.8) ? 1 : Pick(rng, 2, 40);

    QByteArray b;
    b.reserve(1200);
    auto line = [&b](const char* key, const QByteArray& value) {
        b += key;
        b += ':';
        b += value;
        b += "\r\n";
    };
    auto num = [](quint64 v) { return QByteArray::number(v); };
    line("Actions", num(actions));
    // Keeps only the two lowest action bits, kLogged and the 0x2 log bit.
    line("ActionState", num(actions & 0x3));
    // Addresses go out as the decimal value of the 32-bit number, not in dotted form.
    line("SrcIP", num(src));
    line("SrcPort", num(srcPort));
    line("DestIP", num(dst));
    line("DestPort", num(dstPort));
    line("SrcMac", Mac(rng, ":"));
    line("DestMac", Mac(rng, ":"));
    line("Groups", num(event.groups));
    line("RuleID", num(event.id));
    line("LastTimes", num(repeats));
    line("LogDate", num(time));
    line("Msel", num(Pick(rng, 0, 3)));
    // The byte count before Base64, at most kMaxRawBytes because Payload already cut it.
    line("RawLen", num(quint64(raw.size())));
    line("RawInfo", Base64Encode(raw));
    // The name is cut to the prefix length that GbkPrefixLength gives for kMaxNameBytes.
    line("Msg", event.msg.left(GbkPrefixLength(event.msg, kMaxNameBytes)));
    return b;
}

QByteArray AlertFactory::Intranet(const RuleEvent& event, Rng& rng, quint32 time) const {
    // Hosts of the monitored network next to the detector.
    const quint32 host = (detector_ & 0xFFFFFF00u) | Pick(rng, 2, 250);
    quint32 actions = kLogged | (Chance(rng, 0.97) ? kShowOnConsole : 0);
    if (Chance(rng, 0.05))
        actions |= kBeep;
    QByteArray b;
    auto line = [&b](const char* key, const QByteArray& value) {
        b += key;
        b += ':';
        b += value;
        b += "\r\n";
    };
    line("event", QByteArray::number(event.id));
    // Intranet bodies always carry kIntranetBit, whether or not the event had it.
    line("group", QByteArray::number(event.groups | EventPool::kIntranetBit));
    line("time", QByteArray::number(time));
    line("ip", Dotted(host).toLatin1());
    line("mac", Mac(rng, ""));
    line("action", QByteArray::number(actions));
    line("count", QByteArray::number(Chance(rng, 0.9) ? 1 : Pick(rng, 2, 9)));
    line("msg", event.msg.left(GbkPrefixLength(event.msg, kMaxNameBytes)));
    // Sent with an empty value so the body keeps all nine lines.
    line("reserved", "");
    return b;
}

} // namespace lk::tools
