/*
 * Keeps the console's ignore rules and their file. FilterMatches tests one rule against an alert's
 * event and addresses. EventFilterList scans its rules in order for the first match and finds or
 * removes rules by their exact key. IgnoreRule builds a rule for one of the six ignore actions.
 * EventFilterFile writes a list as UTF-16 XML and reads one back, appending to what the list
 * already holds.
 */
#include "alerts/EventFilter.h"

#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace lk {

// A rule with an event matches only that event, and each non-zero address must also be equal.
// Example: {5, name, 0, 0} matches every alert of event 5. A rule without an event matches by its
// one address; with both addresses or with neither it matches nothing.
bool FilterMatches(const EventFilterRule& f, quint32 e, quint32 s, quint32 d) {
    if (f.RuleID != 0) {
        if (f.RuleID != e)
            return false;
        return (f.source == 0 || f.source == s) && (f.destination == 0 || f.destination == d);
    }
    if (f.source != 0 && f.destination == 0)
        return f.source == s;
    if (f.source == 0 && f.destination != 0)
        return f.destination == d;
    return false;
}

bool EventFilterList::Matches(quint32 ruleId, quint32 source, quint32 destination) const {
    // The first matching rule ends the scan.
    for (const EventFilterRule& f : rules_)
        if (FilterMatches(f, ruleId, source, destination))
            return true;
    return false;
}

bool EventFilterList::RowIsFiltered(const AlertRow& row) const {
    // An empty list filters nothing without scanning; the addresses come from the row itself.
    if (rules_.isEmpty())
        return false;
    return Matches(row.RuleID, row.SrcIP, row.DestIP);
}

// Compares all three keys exactly, so 0 is a value here, not "any"; names are ignored.
bool EventFilterList::Contains(quint32 ruleId, quint32 source, quint32 destination) const {
    for (const EventFilterRule& f : rules_)
        if (f.RuleID == ruleId && f.source == source && f.destination == destination)
            return true;
    return false;
}

// Removes only the first match; later duplicates remain.
bool EventFilterList::Remove(quint32 ruleId, quint32 source, quint32 destination) {
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        const EventFilterRule& f = rules_[i];
        if (f.RuleID == ruleId && f.source == source && f.destination == destination) {
            rules_.removeAt(i);
            return true;
        }
    }
    return false;
}

// Rules without an event get event 0 and the name "-". The kind decides which of the given
// addresses are kept; the others become 0, meaning any.
EventFilterRule IgnoreRule(IgnoreKind kind, quint32 ruleId, const QString& name, quint32 source,
                           quint32 destination) {
    const QString none = QStringLiteral("-");
    switch (kind) {
    case IgnoreKind::Event:
        return {ruleId, name, 0, 0};
    case IgnoreKind::EventFromSource:
        return {ruleId, name, source, 0};
    case IgnoreKind::EventToDestination:
        return {ruleId, name, 0, destination};
    case IgnoreKind::Source:
        return {0, none, source, 0};
    case IgnoreKind::Destination:
        return {0, none, 0, destination};
    case IgnoreKind::EventBetween:
        return {ruleId, name, source, destination};
    }
    return {};
}

namespace EventFilterFile {

namespace {
// Appends each UTF-16 code unit low byte first, after a single resize; no terminator is added.
void AppendUtf16(QByteArray& out, const QString& text) {
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    char* p = out.data() + at;
    for (QChar c : text) {
        qToLittleEndian<quint16>(c.unicode(), p);
        p += 2;
    }
}
} // namespace

// The declaration names UTF-16, and the FF FE byte-order mark marks it little-endian; lines end in
// CRLF. Names are XML-escaped on a copy, and addresses are written as their network-order values
// in decimal.
QByteArray Bytes(const EventFilterList& list) {
    QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n");
    for (const EventFilterRule& f : list.Rules()) {
        QString name = f.name;
        EscapeXmlWide(name);
        text += QStringLiteral(
                    "<eventfilter id=\"%1\" event=\"%2\" eventsrc=\"%3\" eventdst=\"%4\"/>\r\n")
                    .arg(qint32(f.RuleID))
                    .arg(name)
                    .arg(f.source)
                    .arg(f.destination);
    }
    text += QStringLiteral("</root>");
    QByteArray out("\xFF\xFE", 2);
    AppendUtf16(out, text);
    return out;
}

bool Read(QByteArrayView document, EventFilterList& list) {
    // Each reported element named "eventfilter" (compared with SameText) appends one rule. Unknown
    // attributes are ignored, missing ones leave 0 or an empty name, and duplicates are not
    // checked.
    XmlReader reader([&list](const QString& element, const XmlAttributes& attributes) {
        if (!SameText(element, u"eventfilter"))
            return;
        EventFilterRule f;
        for (const XmlAttribute& a : attributes) {
            if (SameText(a.name, u"id"))
                f.RuleID = LeadingUInt32(a.value);
            else if (SameText(a.name, u"event"))
                f.name = a.value;
            else if (SameText(a.name, u"eventsrc"))
                f.source = LeadingUInt32(a.value);
            else if (SameText(a.name, u"eventdst"))
                f.destination = LeadingUInt32(a.value);
        }
        list.Append(f);
    });
    return reader.ParseBuffer(document) == XmlReader::Status::Ok;
}

// The parse result is dropped, so a broken file still loads the rules before the error; a file
// that will not open adds nothing.
void Load(const QString& path, EventFilterList& list) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    Read(file.readAll(), list);
}

void Save(const QString& path, const EventFilterList& list) {
    // QSaveFile replaces the file only on commit, so a failed open leaves the old file as it was;
    // the commit's result is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(Bytes(list));
    file.commit();
}

} // namespace EventFilterFile

} // namespace lk
