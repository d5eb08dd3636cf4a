/*
 * Reads and writes the address book as XML, keeps its nodes in a list and looks them up by address
 * or id. Read feeds the document to XmlReader in blocks, turning each node element into an
 * AddressNode, then stable-sorts the list by upperid; Bytes writes the list back as UTF-16
 * little-endian with a byte-order mark. Lookups scan the list in order, so the first match wins.
 */
#include "alerts/AddressBook.h"

#include "messaging/Addresses.h"
#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>

namespace lk {

// Cuts to `count` UTF-16 units, one fewer when the last kept unit is a high surrogate; e.g. count
// 63 with a high surrogate at index 62 keeps 62 units.
QString LeftCharacters(const QString& text, qsizetype count) {
    if (text.size() <= count)
        return text;
    if (count > 0 && text[count - 1].isHighSurrogate())
        --count;
    return text.left(count);
}

QString RangeText(const AddressRange& range) {
    return DottedFromHost(range.start) + QLatin1Char('-') + DottedFromHost(range.end);
}

std::optional<AddressRange> RangeFromText(QStringView text) {
    const qsizetype minus = text.indexOf(QLatin1Char('-'));
    const QString first = (minus < 0 ? text : text.left(minus)).toString();
    const QString second = (minus < 0 ? text : text.mid(minus + 1)).toString();
    const std::optional<quint32> start = HostFromDotted(first);
    const std::optional<quint32> end = HostFromDotted(second);
    if (!start || !end)
        return std::nullopt;
    return AddressRange{*start, *end};
}

void AddressBook::SetFile(const QString& path) {
    // The path is cut to kMaxFileNameLength characters, and the nodes of the old file are dropped.
    file_ = LeftCharacters(path, kMaxFileNameLength);
    nodes_.clear();
}

bool AddressBook::Read(QByteArrayView document) {
    // The callback runs per start element; names match through SameText, and other elements and
    // unknown attributes are skipped. A net attribute adds a range only when it parses, so a node
    // can end with no range. Each node read gets flag 1.
    XmlReader reader(
        [this](const QString& element, const XmlAttributes& attributes) {
            if (!SameText(element, u"node"))
                return;
            AddressNode node;
            for (const XmlAttribute& a : attributes) {
                if (SameText(a.name, u"id")) {
                    node.id = LeadingUInt32(a.value);
                } else if (SameText(a.name, u"upperid")) {
                    node.upperid = LeadingUInt32(a.value);
                } else if (SameText(a.name, u"name")) {
                    node.name = LeftCharacters(a.value, AddressNode::kMaxNameLength);
                } else if (SameText(a.name, u"net")) {
                    if (const std::optional<AddressRange> range = RangeFromText(a.value))
                        node.ranges.append(*range);
                } else if (SameText(a.name, u"ltd")) {
                    node.location = a.value;
                }
            }
            node.flag = 1;
            nodes_.append(std::move(node));
        },
        kReadBlockSize);
    // The document goes in kReadBlockSize pieces, then an empty final feed ends the parse; the
    // loop stops at the first failed feed and the nodes gathered so far stay, unsorted.
    reader.Reset();
    bool ok = true;
    for (qsizetype at = 0; ok && at < document.size(); at += kReadBlockSize)
        ok =
            reader.Feed(document.sliced(at, std::min(kReadBlockSize, document.size() - at)), false);
    if (ok)
        ok = reader.Feed({}, true);
    if (!ok)
        return false;
    // stable_sort keeps file order among nodes with the same parent; the editor's ShowBook scans
    // in list order, so this is the order children appear in.
    std::stable_sort(nodes_.begin(), nodes_.end(), [](const AddressNode& a, const AddressNode& b) {
        return a.upperid < b.upperid;
    });
    return true;
}

bool AddressBook::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return Read(file.readAll());
}

QByteArray AddressBook::Bytes() const {
    // Only the first range of each node is written, a default AddressRange for a node with none.
    // Ids are written as signed 32-bit numbers.
    QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n");
    for (const AddressNode& node : nodes_) {
        QString name = node.name;
        QString location = node.location;
        EscapeXmlWide(name);
        EscapeXmlWide(location);
        const AddressRange range = node.ranges.isEmpty() ? AddressRange{} : node.ranges.first();
        text += QStringLiteral(
                    "<node id=\"%1\" name=\"%2\" upperid=\"%3\" net=\"%4\" ltd=\"%5\" />\r\n")
                    .arg(qint32(node.id))
                    .arg(name)
                    .arg(qint32(node.upperid))
                    .arg(RangeText(range))
                    .arg(location);
    }
    text += QStringLiteral("</root>");
    // The byte-order mark FF FE, then each UTF-16 unit in little-endian order whatever the host
    // order.
    QByteArray out("\xFF\xFE", 2);
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    char* p = out.data() + at;
    for (QChar c : std::as_const(text)) {
        qToLittleEndian<quint16>(c.unicode(), p);
        p += 2;
    }
    return out;
}

bool AddressBook::SaveFile(const QString& path) const {
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(Bytes());
    return file.commit();
}

const AddressNode* AddressBook::FindByAddress(quint32 address) const {
    for (const AddressNode& node : nodes_)
        for (const AddressRange& r : node.ranges)
            if (r.start <= address && address <= r.end)
                return &node;
    return nullptr;
}

// The copy-out forms leave `node` untouched when nothing is found.
bool AddressBook::FindByAddress(quint32 address, AddressNode& node) const {
    const AddressNode* found = FindByAddress(address);
    if (found)
        node = *found;
    return found != nullptr;
}

const AddressNode* AddressBook::FindById(quint32 id) const {
    for (const AddressNode& node : nodes_)
        if (node.id == id)
            return &node;
    return nullptr;
}

bool AddressBook::FindById(quint32 id, AddressNode& node) const {
    const AddressNode* found = FindById(id);
    if (found)
        node = *found;
    return found != nullptr;
}

QString AddressBook::AddressBookName(quint32 address) const {
    const AddressNode* found = FindByAddress(address);
    return found ? found->name : QString();
}

} // namespace lk
