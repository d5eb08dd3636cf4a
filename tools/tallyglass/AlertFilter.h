#pragma once
#include "tallyglass/AddressRange.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tallyglass {

// Whether an event filter hid the alert in the console when it arrived.
enum class HiddenState { Any, Hidden, Shown };

// What the history, the summary and the export select from the archive. Every condition that
// is set must hold; unset ones select everything.
struct AlertFilter {
    // The alert's time (as the alert window shows it), both ends inclusive to the second.
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    // One bit (1 << severity) for each wanted severity 0..3; 0 selects every severity.
    quint8 severities = 0;
    std::optional<AddressRange> src;
    std::optional<AddressRange> dst;
    // Either the source or the destination port.
    std::optional<quint16> port;
    // The detector's dotted address.
    QString detector;
    std::optional<quint32> ruleId;
    // A part of the event name, letter case ignored.
    QString text;
    HiddenState hidden = HiddenState::Any;

    // Empty when the filter can run, else the reason (operator's language).
    QString Problem() const;

    bool operator==(const AlertFilter&) const = default;
};

inline constexpr int kMaxSeverity = 3;

// Texts the operator types, read strictly. Nothing for anything else.
// "YYYY-MM-DD HH:MM:SS"
std::optional<QDateTime> ParseDateTime(QStringView text);
// The form ParseDateTime reads.
QString DateTimeText(const QDateTime& when);
// A dotted IPv4 address, normalised ("010.1.2.3" is not one).
std::optional<QString> ParseDetector(QStringView text);
// Decimal 0..4294967295 without sign or blanks.
std::optional<quint32> ParseRuleId(QStringView text);
// Decimal 0..65535.
std::optional<quint16> ParsePort(QStringView text);

} // namespace tallyglass
