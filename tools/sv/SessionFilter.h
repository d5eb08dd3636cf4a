#pragma once
#include "sv/SessionRecord.h"

#include <QString>
#include <QStringList>

namespace sv {

// The viewer's filter: words separated by blanks, each of which a record must match. A word
// that is an IP address matches either end's address, "ADDRESS:PORT" (IPv6 in brackets) either
// end, a number from 0 to 65535 either end's port; any other word is looked for in the
// detector name and the session text, letter case ignored.
class SessionFilter {
public:
    SessionFilter() = default;
    explicit SessionFilter(const QString& query);

    bool IsEmpty() const { return terms_.isEmpty(); }
    bool Matches(const SessionRecord& record) const;

private:
    struct Term {
        enum class Kind { Address, Endpoint, Port, Text } kind;
        QString address;
        int port = -1;
        QString text;
    };
    static bool Matches(const Term& term, const SessionRecord& record);

    QList<Term> terms_;
};

} // namespace sv
