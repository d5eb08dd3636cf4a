#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace lk {

// One address range, both ends in host byte order, start <= end.
struct AddressRange {
    quint32 start = 0;
    quint32 end = 0;
    bool operator==(const AddressRange&) const = default;
};

// One node of the address book: a named set of address ranges under a parent node.
struct AddressNode {
    static constexpr int kMaxNameLength = 63;

    quint32 id = 0;      // 1 or more
    quint32 upperid = 0; // 0: the top node
    QString name;
    QList<AddressRange> ranges;
    quint8 flag = 0; // 1 for nodes read from a file
    QString location;
    bool operator==(const AddressNode&) const = default;
};

// The address book: the nodes in list order and the file they come from. The file is UTF-16
// little-endian with a byte-order mark, one "node" element per node.
class AddressBook {
public:
    static constexpr qsizetype kReadBlockSize = 1023;
    static constexpr int kMaxFileNameLength = 255;

    // Remembers the file and empties the list.
    void SetFile(const QString& path);
    const QString& File() const { return file_; }

    // Appends the nodes of the remembered file. False when the file is missing or has a parse
    // error; after an error the nodes read before it stay, unsorted. After a clean read the
    // list is sorted by upperid.
    bool Load() { return LoadFile(file_); }
    bool LoadFile(const QString& path);
    // The same for a document in memory.
    bool Read(QByteArrayView document);

    // Writes the list in list order; false when the file cannot be written.
    bool Save() const { return SaveFile(file_); }
    bool SaveFile(const QString& path) const;
    QByteArray Bytes() const;

    void Clear() { nodes_.clear(); }
    void Append(const AddressNode& node) { nodes_.append(node); }
    const QList<AddressNode>& Nodes() const { return nodes_; }
    bool IsEmpty() const { return nodes_.isEmpty(); }

    // The first node in list order with a range holding `address` (host byte order).
    const AddressNode* FindByAddress(quint32 address) const;
    bool FindByAddress(quint32 address, AddressNode& node) const;
    const AddressNode* FindById(quint32 id) const;
    bool FindById(quint32 id, AddressNode& node) const;
    // The name of the first node holding `address` (host byte order), or an empty text.
    QString AddressBookName(quint32 address) const;

private:
    QString file_;
    QList<AddressNode> nodes_;
};

// At most `count` characters of a text, without splitting a surrogate pair.
QString LeftCharacters(const QString& text, qsizetype count);

// "A-B" of a range in dotted form, and back. A text without a minus sign is one address
// (start = end); nothing for a text that is no range.
QString RangeText(const AddressRange& range);
std::optional<AddressRange> RangeFromText(QStringView text);

} // namespace lk
