#pragma once
#include <QByteArray>
#include <QString>

namespace lk {

// \etc\db.conf: which log database to use. Read element by element: the first element named
// "defaultdatabase" names the entry (value of its first attribute, at most 30 characters);
// the first element with that name after it holds the connection string as its first
// attribute's value. Attribute names are not looked at. Letter case of element names is
// ignored.
class DbConf {
public:
    static constexpr qsizetype kMaxEntryName = 30;

    // The connection string; empty when the file is missing, malformed before the entry, or
    // does not name one.
    static QString ConnectionString(const QString& path);
    static QString ConnectionStringFromBuffer(const QByteArray& document);

    // The file as a fresh installation has it (UTF-8, a comment on the format, the root
    // "dbconf"), naming `entry` as the database to use and giving its connection string.
    // Empty when `entry` is not a plain element name or is longer than kMaxEntryName.
    static QByteArray Render(const QString& entry, const QString& connection);
};

} // namespace lk
