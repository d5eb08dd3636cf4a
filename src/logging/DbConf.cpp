/*
 * Finds the log database's connection string in db.conf and writes a fresh db.conf. Scan drives an
 * XmlReader over a file or a buffer and feeds each element start to DbConfScan. DbConfScan first
 * looks for the element naming the entry, then for the entry itself. Render writes the same layout
 * back out.
 */
#include "logging/DbConf.h"

#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

namespace lk {

namespace {

// Follows the element starts; the result stands at whatever point parsing stops.
class DbConfScan {
public:
    // Only element starts are seen. Before the entry is named, every element other than
    // defaultdatabase is skipped; once the connection is found, all later elements are ignored.
    void OnStart(const QString& name, const XmlAttributes& attributes) {
        if (done_)
            return;
        const QString first = attributes.isEmpty() ? QString() : attributes.first().value;
        if (!entryFound_) {
            if (SameText(name, u"defaultdatabase")) {
                // Cut to kMaxEntryName, so a longer name is matched by its first 30 characters.
                entry_ = first.left(DbConf::kMaxEntryName);
                entryFound_ = true;
            }
            return;
        }
        if (SameText(name, entry_)) {
            connection_ = first;
            done_ = true;
        }
    }
    const QString& Connection() const { return connection_; }

private:
    bool entryFound_ = false;
    bool done_ = false;
    QString entry_;
    QString connection_;
};

template <typename Parse> QString Scan(Parse parse) {
    DbConfScan scan;
    // The result is whatever the scan holds when parsing returns. A document that is malformed
    // after the entry element still yields its connection string.
    XmlReader xml([&scan](const QString& name, const XmlAttributes& a) { scan.OnStart(name, a); });
    parse(xml);
    return scan.Connection();
}

bool IsPlainName(const QString& name) {
    if (name.isEmpty() || name.size() > DbConf::kMaxEntryName)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool more = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        // The first character must be a letter or '_'; later ones may also be digits, '-' or '.'.
        // So "log.db1" passes and "1db" does not.
        if (!letter && (i == 0 || !more))
            return false;
    }
    // Names beginning with "xml" are reserved.
    return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- The log database. \"defaultdatabase\" names the entry to use; the entry's first "
    "attribute is\n"
    "     its connection string: Driver=QSQLITE;Database=PATH (PATH relative to the "
    "installation) or\n"
    "     Driver=QPSQL;Host=H;Port=N;Database=D;User=U (the password comes from the "
    "PostgreSQL\n"
    "     client's password file, never from here). -->\n"
    "<dbconf>\n";

} // namespace

QByteArray DbConf::Render(const QString& entry, const QString& connection) {
    if (!IsPlainName(entry))
        return {};
    QString value = connection;
    EscapeXmlWide(value);
    // The entry goes in unescaped, which works because IsPlainName admits only ASCII name
    // characters. Only the connection value passes through EscapeXmlWide.
    return QByteArray(kHead) + "  <defaultdatabase name=\"" + entry.toLatin1() + "\"/>\n  <" +
           entry.toLatin1() + " connection=\"" + value.toUtf8() + "\"/>\n</dbconf>\n";
}

QString DbConf::ConnectionString(const QString& path) {
    return Scan([&path](XmlReader& xml) { xml.ParseFile(path); });
}

QString DbConf::ConnectionStringFromBuffer(const QByteArray& document) {
    return Scan([&document](XmlReader& xml) { xml.ParseBuffer(document); });
}

} // namespace lk
