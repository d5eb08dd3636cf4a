#include "logging/DbConf.h"

#include "public/TextUtil.h"
#include "public/XmlReader.h"

namespace lk {

namespace {

// Follows the element starts; the result stands at whatever point parsing stops.
class DbConfScan {
public:
    void OnStart(const QString& name, const XmlAttributes& attributes) {
        if (done_)
            return;
        const QString first = attributes.isEmpty() ? QString() : attributes.first().value;
        if (!entryFound_) {
            if (SameText(name, u"defaultdatabase")) {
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
    XmlReader xml([&scan](const QString& name, const XmlAttributes& a) { scan.OnStart(name, a); });
    parse(xml);
    return scan.Connection();
}

} // namespace

QString DbConf::ConnectionString(const QString& path) {
    return Scan([&path](XmlReader& xml) { xml.ParseFile(path); });
}

QString DbConf::ConnectionStringFromBuffer(const QByteArray& document) {
    return Scan([&document](XmlReader& xml) { xml.ParseBuffer(document); });
}

} // namespace lk
