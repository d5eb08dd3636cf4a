/*
 * Helpers shared by the address book tests: they parse dotted addresses into host-order numbers,
 * build single-range nodes, read and write whole files, and convert between QString and UTF-16
 * little-endian bytes with a byte-order mark.
 */
#pragma once
#include "alerts/AddressBook.h"
#include "messaging/Addresses.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lk::test {

inline quint32 Host(const char* dotted) {
    return HostFromDotted(QString::fromLatin1(dotted)).value();
}

inline AddressNode Node(quint32 id, quint32 upperid, const QString& name, const char* start,
                        const char* end, const QString& location = {}) {
    AddressNode node;
    node.id = id;
    node.upperid = upperid;
    node.name = name;
    node.ranges = {AddressRange{Host(start), Host(end)}};
    node.location = location;
    return node;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open writes nothing and reports nothing.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The text of a UTF-16 little-endian file after its byte-order mark.
inline QString Utf16Text(const QByteArray& bytes) {
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

inline QByteArray Utf16File(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        // Low byte first: '<' (U+003C) becomes 3C 00. Only the mark is added, no XML declaration.
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace lk::test
