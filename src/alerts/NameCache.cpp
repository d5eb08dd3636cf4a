/*
 * Keeps reverse-lookup machine names keyed by host-order address and moves them to and from an
 * 8-bit XML file. Read feeds each record back through Insert, so loaded names are cut and capped
 * exactly like fresh ones. Load and Save wrap Read and Bytes with file access.
 */
#include "alerts/NameCache.h"

#include "alerts/AddressBook.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

#include <QFile>
#include <QSaveFile>

namespace lk {

void NameCache::Insert(quint32 address, const QString& name) {
    entries_.insert(address, NameCacheEntry{address, LeftCharacters(name, kMaxNameLength)});
    // Eviction takes the lowest address, not the oldest entry: with 999 entries, inserting an
    // address below all the others drops that new entry at once. Replacing an existing address
    // changes no count and evicts nothing.
    while (entries_.size() > kMaxEntries)
        entries_.erase(entries_.begin());
}

const QString* NameCache::Find(quint32 address) const {
    const auto it = entries_.constFind(address);
    return it == entries_.constEnd() ? nullptr : &it->name;
}

namespace NameCacheFile {

QByteArray Bytes(const NameCache& cache) {
    QByteArray out("<srvinfo>\r\n");
    for (const NameCacheEntry& e : cache.Entries()) {
        // Names become GBK bytes before escaping, so the escaping works on the bytes actually
        // written.
        QByteArray name = ToGbk(e.name);
        EscapeXmlText(name);
        // The address goes out as the decimal of its host-order value, which Read parses back with
        // LeadingUInt32.
        out += "<record ipaddress=\"" + QByteArray::number(e.address) + "\" machinename=\"" + name +
               "\"/>\r\n";
    }
    out += "</srvinfo>";
    return out;
}

bool Read(QByteArrayView document, NameCache& cache) {
    XmlReader reader([&cache](const QString& element, const XmlAttributes& attributes) {
        if (!SameText(element, u"record"))
            return;
        quint32 address = 0;
        QString name;
        for (const XmlAttribute& a : attributes) {
            if (SameText(a.name, u"ipaddress"))
                address = LeadingUInt32(a.value);
            else if (SameText(a.name, u"machinename"))
                name = a.value;
        }
        // A record without an address, or with zero, is skipped. One without machinename stores an
        // empty name, and a later record for the same address replaces the earlier one.
        if (address != 0)
            cache.Insert(address, name);
    });
    return reader.ParseBuffer(document) == XmlReader::Status::Ok;
}

void Load(const QString& path, NameCache& cache) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that cannot be opened, or a parse failure, leaves the cache with whatever it held
    // plus any records read before the error.
    Read(file.readAll(), cache);
}

bool Save(const QString& path, const NameCache& cache) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(Bytes(cache));
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    return file.commit();
}

} // namespace NameCacheFile

} // namespace lk
