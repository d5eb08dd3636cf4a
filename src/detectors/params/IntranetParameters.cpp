/*
 * Reads and writes an intranet detector's parameter text and holds the checks the input dialog
 * runs on networks and scan windows. LoadIntranetParameters passes each element to ReadElement,
 * which sorts it by name into IntranetParameters. WriteIntranetParameters writes the same elements
 * in a fixed order, in GBK and escaped. Scan times move between the detector's five-field form and
 * the shown "H:M" form through ScanTimeValue and ShownScanTime. The network helpers work on the
 * numbers HostFromDotted gives.
 */
#include "detectors/params/IntranetParameters.h"

#include "messaging/Addresses.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

#include <QStringList>

namespace lk {

// The index in this array is also the index into IntranetParameters::checks, and the order is the
// write order.
const std::array<const char*, IntranetParameters::kCheckItems> kIntranetCheckNames = {
    "dialup", "dialdown", "dialhung", "hostactive", "hostclose", "macfind", "ip2mac"};

namespace {

// Attributes are read by position, whatever their names, and a missing one reads as empty.
QString Attribute(const XmlAttributes& atts, qsizetype position) {
    return position < atts.size() ? atts[position].value : QString();
}

void ReadElement(const QString& name, const XmlAttributes& atts, IntranetParameters& into) {
    const QString first = Attribute(atts, 0);
    if (SameText(name, u"watchednet")) {
        into.watched.push_back({first, Attribute(atts, 1)});
    } else if (SameText(name, u"insidenet")) {
        into.inside.push_back({first, Attribute(atts, 1)});
    } else if (SameText(name, u"gateway")) {
        into.gateway = first;
    } else if (SameText(name, u"checkinterval")) {
        into.interval = LeadingInt32(first);
    } else if (SameText(name, u"checktime")) {
        // A time the detector did not write in its five-field form is not a window.
        const std::optional<QString> start = ShownScanTime(first);
        const std::optional<QString> end = ShownScanTime(Attribute(atts, 1));
        if (start && end)
            into.windows.push_back({*start, *end});
    } else {
        for (std::size_t i = 0; i < kIntranetCheckNames.size(); ++i)
            if (SameText(name, QString::fromLatin1(kIntranetCheckNames[i])))
                into.checks[i] = LeadingInt32(first) != 0;
    }
}

// One attribute: a space, the name, "=" and the value in double quotes.
void AppendAttribute(QByteArray& out, const char* name, QByteArray v) {
    // Each value is escaped before it goes inside the quotes.
    EscapeXmlText(v);
    out += ' ';
    out += name;
    out += "=\"";
    out += v;
    out += '"';
}

void AppendNetworks(QByteArray& out, const char* element,
                    const std::vector<IntranetNetwork>& list) {
    for (const IntranetNetwork& n : list) {
        out += '<';
        out += element;
        AppendAttribute(out, "net", ToGbk(n.net));
        AppendAttribute(out, "mask", ToGbk(n.mask));
        out += " />\n";
    }
}

void AppendValue(QByteArray& out, const char* element, const QString& value) {
    out += '<';
    out += element;
    AppendAttribute(out, "value", ToGbk(value));
    out += "/>\n";
}

bool IsNumber(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "H:M" with both parts numeric.
bool IsShownTime(const QString& text) {
    // The hour must be non-empty (colon > 0), and IsNumber rejects an empty minute, so "9:5"
    // passes while ":30" and "12:" fail.
    const qsizetype colon = text.indexOf(u':');
    return colon > 0 && IsNumber(QStringView(text).first(colon)) &&
           IsNumber(QStringView(text).sliced(colon + 1));
}

} // namespace

bool LoadIntranetParameters(QByteArrayView text, IntranetParameters& into) {
    XmlReader xml(
        [&into](const QString& name, const XmlAttributes& atts) { ReadElement(name, atts, into); });
    // The detector writes 8-bit text without a declaration.
    xml.SetEncoding("GBK");
    return xml.ParseBuffer(text, false) == XmlReader::Status::Ok;
}

QByteArray WriteIntranetParameters(const IntranetParameters& p) {
    QByteArray out = "<root>\n";
    AppendNetworks(out, "watchednet", p.watched);
    AppendNetworks(out, "insidenet", p.inside);
    AppendValue(out, "gateway", p.gateway);
    AppendValue(out, "checkinterval", QString::number(p.interval));
    for (const ScanWindow& w : p.windows) {
        out += "<checktime";
        AppendAttribute(out, "start", ScanTimeValue(w.start));
        AppendAttribute(out, "end", ScanTimeValue(w.end));
        out += "/>\n";
    }
    for (std::size_t i = 0; i < kIntranetCheckNames.size(); ++i)
        AppendValue(out, kIntranetCheckNames[i],
                    p.checks[i] ? QStringLiteral("1") : QStringLiteral("0"));
    out += "</root>";
    return out;
}

bool IsContiguousMask(quint32 mask) {
    // Ones followed by zeros: the inverted mask plus one is a power of two (or zero).
    const quint32 hostBits = ~mask;
    // For 0xFFFFFF00, hostBits is 0xFF and 0xFF & 0x100 is 0, so the mask passes. For 0xFFFF00FF,
    // hostBits is 0xFF00 and 0xFF00 & 0xFF01 is 0xFF00, so it fails. A mask of zero passes because
    // hostBits + 1 wraps to 0.
    return (hostBits & (hostBits + 1)) == 0;
}

quint64 AddressCount(quint32 mask) {
    // The count is 64-bit, so a mask of 0 gives 2^32, and 0xFFFFFF00 gives 256.
    return (quint64(1) << 32) - mask;
}

NetworkCheck CheckNetwork(const std::vector<IntranetNetwork>& list, int editedRow,
                          const IntranetNetwork& entered) {
    // Duplicates are found by exact text before the mask is parsed, so a duplicate row with a bad
    // mask reports Duplicate.
    for (std::size_t row = 0; row < list.size(); ++row)
        if (int(row) != editedRow && list[row].net == entered.net && list[row].mask == entered.mask)
            return NetworkCheck::Duplicate;
    const std::optional<quint32> mask = HostFromDotted(entered.mask);
    if (!mask)
        return NetworkCheck::BadMask;
    // The total counts the entered network and every other row. Two /24 rows (512) plus an entered
    // /16 (65536) make 66048, which is TooLarge.
    quint64 total = AddressCount(*mask);
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (int(row) == editedRow)
            continue;
        // A row whose mask is no address (only a detector's text can have one) counts nothing.
        if (const std::optional<quint32> other = HostFromDotted(list[row].mask))
            total += AddressCount(*other);
    }
    if (total > kMaxIntranetAddresses)
        return NetworkCheck::TooLarge;
    // Contiguity is tested only after size, so a non-contiguous mask with a large count reports
    // TooLarge rather than BadMask.
    if (!IsContiguousMask(*mask))
        return NetworkCheck::BadMask;
    return NetworkCheck::Ok;
}

bool NetworkContains(const IntranetNetwork& range, const IntranetNetwork& net) {
    const std::optional<quint32> a = HostFromDotted(net.net);
    const std::optional<quint32> m = HostFromDotted(net.mask);
    const std::optional<quint32> b = HostFromDotted(range.net);
    const std::optional<quint32> n = HostFromDotted(range.mask);
    if (!a || !m || !b || !n)
        return false;
    // A network whose address is 0 is contained only by a range whose address is 0, and the
    // reverse also holds.
    if ((*a == 0) != (*b == 0))
        return false;
    if (!IsContiguousMask(*m) || !IsContiguousMask(*n))
        return false;
    return (*n & ~*m) == 0 && (*a & *n) == (*b & *n);
}

std::optional<qsizetype> FirstUncontained(const std::vector<IntranetNetwork>& watched,
                                          const std::vector<IntranetNetwork>& inside) {
    for (std::size_t i = 0; i < watched.size(); ++i) {
        bool contained = false;
        for (const IntranetNetwork& range : inside)
            contained = contained || NetworkContains(range, watched[i]);
        if (!contained)
            return qsizetype(i);
    }
    return std::nullopt;
}

QString ScanTimeText(int hour, int minute) {
    // ScanTimeText(7, 5) gives "7:05".
    return QString::number(hour) + u':' + (minute < 10 ? QStringLiteral("0") : QString()) +
           QString::number(minute);
}

ScanWindowCheck CheckScanWindow(const QString& start, const QString& end) {
    // Equal times are caught first, even when neither is well formed, so two empty times give
    // SameTimes.
    if (start == end)
        return ScanWindowCheck::SameTimes;
    if (!IsShownTime(start))
        return ScanWindowCheck::BadStart;
    if (!IsShownTime(end))
        return ScanWindowCheck::BadEnd;
    return ScanWindowCheck::Ok;
}

QByteArray ScanTimeValue(const QString& shown) {
    const qsizetype colon = shown.indexOf(u':');
    const QString hour = colon < 0 ? shown : shown.first(colon);
    const QString minute = colon < 0 ? QString() : shown.sliced(colon + 1);
    // "22:05" becomes "-1 -1 -1 22 05". Text with no colon, such as "22", becomes "-1 -1 -1 22 "
    // with an empty minute.
    return "-1 -1 -1 " + ToGbk(hour) + ' ' + ToGbk(minute);
}

std::optional<QString> ShownScanTime(const QString& value) {
    // The split is on single spaces, so a doubled space adds an empty field and the value no
    // longer has five fields.
    const QStringList fields = value.split(u' ');
    if (fields.size() != 5)
        return std::nullopt;
    return fields[3] + u':' + fields[4];
}

} // namespace lk
