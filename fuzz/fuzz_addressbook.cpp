// The machine-name cache file and the address book file readers.
#include "alerts/AddressBook.h"
#include "alerts/NameCache.h"

#include <cstdint>

using namespace lk;

namespace {

// Names that survive a write and a read unchanged: printable ASCII (the file is 8-bit text
// read without declaration, and XML folds white space in attribute values).
bool PlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

void NameCacheRoundTrip(const QByteArray& input) {
    NameCache cache;
    NameCacheFile::Read(input, cache);
    if (cache.Count() > NameCache::kMaxEntries || cache.Find(0))
        __builtin_trap();
    bool plain = true;
    for (const NameCacheEntry& e : cache.Entries())
        plain = plain && PlainAscii(e.name) && e.name.size() <= NameCache::kMaxNameLength;
    NameCache back;
    const bool ok = NameCacheFile::Read(NameCacheFile::Bytes(cache), back);
    if (plain && (!ok || back.Count() != cache.Count()))
        __builtin_trap();
    if (plain)
        for (const NameCacheEntry& e : cache.Entries())
            if (const QString* name = back.Find(e.address); !name || *name != e.name)
                __builtin_trap();
}

void AddressBookRoundTrip(const QByteArray& input) {
    AddressBook book;
    const bool clean = book.Read(input);
    for (const AddressNode& node : book.Nodes())
        if (node.name.size() > AddressNode::kMaxNameLength || node.flag != 1)
            __builtin_trap();
    // Whatever was read is written as a well-formed file that gives the same nodes back.
    AddressBook back;
    if (!back.Read(book.Bytes()) || back.Nodes().size() != book.Nodes().size())
        __builtin_trap();
    if (clean) {
        for (qsizetype i = 0; i < book.Nodes().size(); ++i) {
            const AddressNode& a = book.Nodes()[i];
            const AddressNode& b = back.Nodes()[i];
            if (a.id != b.id || a.upperid != b.upperid)
                __builtin_trap();
            if (!a.ranges.isEmpty() && a.ranges.first() != b.ranges.value(0))
                __builtin_trap();
        }
    }
    for (const AddressNode& node : book.Nodes())
        for (const AddressRange& r : node.ranges)
            if (const AddressNode* found = book.FindByAddress(r.start); r.start <= r.end && !found)
                __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0)
        NameCacheRoundTrip(input);
    else
        AddressBookRoundTrip(input);
    return 0;
}
