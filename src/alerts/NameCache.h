#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace lk {

// One machine name found for an address (host byte order).
struct NameCacheEntry {
    quint32 address = 0;
    QString name;
};

// The machine names found by reverse lookups, ordered by address (host byte order). After
// every insertion it holds at most 999 entries: the lowest address goes first.
class NameCache {
public:
    static constexpr int kMaxNameLength = 55;
    static constexpr int kMaxEntries = 999;

    // Inserts or replaces the entry of `address`; the name is cut to kMaxNameLength.
    void Insert(quint32 address, const QString& name);
    // The cached name, or nullptr.
    const QString* Find(quint32 address) const;
    void Clear() { entries_.clear(); }
    int Count() const { return int(entries_.size()); }
    bool IsEmpty() const { return entries_.isEmpty(); }
    // Every entry in ascending address order.
    const QMap<quint32, NameCacheEntry>& Entries() const { return entries_; }

private:
    QMap<quint32, NameCacheEntry> entries_;
};

// The name cache file: 8-bit text without declaration, one "record" element per entry in
// ascending address order. Names are written with the XML special characters escaped.
namespace NameCacheFile {
QByteArray Bytes(const NameCache& cache);
// Adds the records of a document to the cache; those before a parse error stay. False when
// the document has a parse error.
bool Read(QByteArrayView document, NameCache& cache);
// A missing file adds nothing.
void Load(const QString& path, NameCache& cache);
// Replaces the file as a whole; false when it cannot be written.
bool Save(const QString& path, const NameCache& cache);
} // namespace NameCacheFile

} // namespace lk
