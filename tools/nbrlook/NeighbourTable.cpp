/*
 * Turns iproute2's JSON neighbour dump and the operator's typed addresses into Neighbour values,
 * and looks entries up by address. Typed input and the JSON "dst" field pass through the same
 * strict address check, so an entry is kept only if it holds a whole address. Look-ups compare
 * parsed addresses, not text.
 */
#include "nbrlook/NeighbourTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace nbrlook {

std::optional<QHostAddress> ParseTypedAddress(const QString& typed) {
    const QString text = typed.trimmed();
    static const QRegularExpression dotted(QStringLiteral(
        R"(^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$)"));
    // Text without a colon can only be dotted IPv4, so shorthand such as "10.1" never reaches
    // QHostAddress parsing.
    if (!text.contains(QLatin1Char(':')))
        return dotted.match(text).hasMatch() ? std::optional(QHostAddress(text)) : std::nullopt;
    QHostAddress address;
    // Text with a colon must parse and come out as IPv6.
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    return address;
}

NeighbourParse ParseNeighbourJson(QByteArrayView json) {
    NeighbourParse out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The message gives Qt's error text and the byte offset where parsing stopped. No entries
        // are returned.
        out.error = QStringLiteral("邻居表无法解析：%1（第 %2 字节）")
                        .arg(error.errorString())
                        .arg(error.offset);
        return out;
    }
    if (!doc.isArray()) {
        out.error = QStringLiteral("邻居表不是一个数组");
        return out;
    }
    int skipped = 0;
    for (const QJsonValue& value : doc.array()) {
        // A non-object element turns into an empty object, so its empty "dst" fails the check and
        // is counted as skipped.
        const QJsonObject o = value.toObject();
        const std::optional<QHostAddress> address = ParseTypedAddress(o.value("dst").toString());
        if (!address) {
            ++skipped;
            continue;
        }
        Neighbour n;
        n.address = address->toString();
        // The family comes from the parsed address, not from the JSON.
        n.family = address->protocol() == QAbstractSocket::IPv6Protocol ? 6 : 4;
        n.mac = o.value("lladdr").toString();
        n.device = o.value("dev").toString();
        const QJsonValue state = o.value("state");
        // "state" is read whether it is an array or a single string. Non-string items in the array
        // are dropped.
        if (state.isArray()) {
            for (const QJsonValue& s : state.toArray()) {
                if (s.isString())
                    n.states << s.toString();
            }
        } else if (state.isString()) {
            n.states << state.toString();
        }
        n.router = o.contains("router");
        out.entries.append(n);
    }
    // The skip count is reported alongside the entries that were read, so a result can have both.
    if (skipped > 0)
        out.error = QStringLiteral("%1 个条目的地址无法识别，没有显示").arg(skipped);
    return out;
}

int FindNeighbour(const QList<Neighbour>& entries, const QHostAddress& address) {
    // The table gives no scope: compare the address bytes only.
    QHostAddress wanted = address;
    // The typed scope is dropped before comparing. For example, "fe80::1%eth0" matches an entry
    // "fe80::1".
    wanted.setScopeId(QString());
    for (int i = 0; i < entries.size(); ++i) {
        // A linear scan that parses each entry's text again and returns the first match.
        if (QHostAddress(entries[i].address) == wanted)
            return i;
    }
    return -1;
}

bool IsResolved(const Neighbour& entry) {
    // Example: an entry with a MAC in state STALE counts as resolved. One with a MAC but state
    // FAILED does not.
    return !entry.mac.isEmpty() && !entry.states.contains(QLatin1String("FAILED")) &&
           !entry.states.contains(QLatin1String("INCOMPLETE"));
}

QString RowsAsText(const QList<Neighbour>& entries) {
    QString out;
    for (const Neighbour& n : entries) {
        // Family and router are not in the text, and every line, the last included, ends with a
        // newline.
        out += QStringList{n.address, n.mac, n.device, n.states.join(QLatin1Char(','))}.join(
                   QLatin1Char('\t')) +
               QLatin1Char('\n');
    }
    return out;
}

} // namespace nbrlook
