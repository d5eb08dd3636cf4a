#pragma once
#include "alerts/AlertRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace lk {

// One ignore rule. Addresses are in network byte order; 0 stands for any.
struct EventFilterRule {
    quint32 RuleID = 0; // 0: any event
    QString name;       // "-" for rules without an event
    quint32 source = 0;
    quint32 destination = 0;
    bool operator==(const EventFilterRule&) const = default;
};

// The six forms of an ignore rule, numbered as the ignore actions pass them.
enum class IgnoreKind {
    Event,
    EventFromSource,
    EventToDestination,
    Source,
    Destination,
    EventBetween
};

// The console's ordered list of ignore rules. New rules go to the end; no size limit.
class EventFilterList {
public:
    const QList<EventFilterRule>& Rules() const { return rules_; }
    int Count() const { return int(rules_.size()); }
    void Append(const EventFilterRule& rule) { rules_.append(rule); }
    void Clear() { rules_.clear(); }
    // A rule with the same event, source and destination (the name is not compared).
    bool Contains(quint32 ruleId, quint32 source, quint32 destination) const;
    // Removes the first such rule; false when there is none.
    bool Remove(quint32 ruleId, quint32 source, quint32 destination);

    // True when a rule matches the row's event, source and destination.
    bool RowIsFiltered(const AlertRow& row) const;
    bool Matches(quint32 ruleId, quint32 source, quint32 destination) const;

private:
    QList<EventFilterRule> rules_;
};

// Whether one rule matches an alert with this event, source and destination. A rule without
// an event but with both addresses, or with nothing at all, matches nothing.
bool FilterMatches(const EventFilterRule& rule, quint32 ruleId, quint32 source,
                   quint32 destination);

// The rule an ignore action builds from a row's event and its stored addresses.
EventFilterRule IgnoreRule(IgnoreKind kind, quint32 ruleId, const QString& name, quint32 source,
                           quint32 destination);

// The filter file: UTF-16 little-endian with a byte-order mark, one element per rule.
namespace EventFilterFile {
// The file's bytes for a list.
QByteArray Bytes(const EventFilterList& list);
// Appends the rules of a document to the list; the rules before a parse error stay.
// False when the document has a parse error.
bool Read(QByteArrayView document, EventFilterList& list);
// Reads the file at `path` (a missing file adds nothing).
void Load(const QString& path, EventFilterList& list);
// Writes the whole list; a file that cannot be written is left as it was, silently.
void Save(const QString& path, const EventFilterList& list);
} // namespace EventFilterFile

} // namespace lk
