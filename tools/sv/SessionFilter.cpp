#include "sv/SessionFilter.h"

#include "sv/SessionLogReader.h"

#include <QHostAddress>

namespace sv {

namespace {

// Only whole addresses: dotted IPv4 with four parts, or IPv6 (no shorthand such as "10.1").
bool IsAddress(const QString& word) {
    QHostAddress address;
    if (!address.setAddress(word))
        return false;
    return word.contains(QLatin1Char(':')) || word.count(QLatin1Char('.')) == 3;
}

bool SameAddress(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QHostAddress ha(a);
    return ha.isNull() ? a.compare(b, Qt::CaseInsensitive) == 0 : ha.isEqual(QHostAddress(b));
}

std::optional<int> PortNumber(const QString& word) {
    if (word.isEmpty() || word.size() > 5)
        return std::nullopt;
    for (const QChar c : word) {
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    const int n = word.toInt();
    return n <= 65535 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

SessionFilter::SessionFilter(const QString& query) {
    for (const QString& word : query.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Term term{Term::Kind::Text, {}, -1, word};
        if (IsAddress(word)) {
            term = {Term::Kind::Address, word, -1, {}};
        } else if (const auto port = PortNumber(word)) {
            term = {Term::Kind::Port, {}, *port, {}};
        } else {
            const auto [address, endpointPort] = SplitEndpoint(word);
            if (endpointPort >= 0 && IsAddress(address))
                term = {Term::Kind::Endpoint, address, endpointPort, {}};
        }
        terms_.append(term);
    }
}

bool SessionFilter::Matches(const SessionRecord& record) const {
    for (const Term& term : terms_) {
        if (!Matches(term, record))
            return false;
    }
    return true;
}

bool SessionFilter::Matches(const Term& t, const SessionRecord& r) {
    switch (t.kind) {
    case Term::Kind::Address:
        return SameAddress(t.address, r.source) || SameAddress(t.address, r.destination);
    case Term::Kind::Endpoint:
        return (SameAddress(t.address, r.source) && t.port == r.sourcePort) ||
               (SameAddress(t.address, r.destination) && t.port == r.destinationPort);
    case Term::Kind::Port:
        return t.port == r.sourcePort || t.port == r.destinationPort;
    case Term::Kind::Text:
        return r.detector.contains(t.text, Qt::CaseInsensitive) ||
               r.text.contains(t.text, Qt::CaseInsensitive);
    }
    return false;
}

} // namespace sv
