#pragma once
#include "detectors/params/AgentConfigElement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace lk {

// The parameters of a network detector that its parameter dialog shows; every other
// parameter is carried through unchanged.
enum class AgentField { Master, Remote1, Remote2, Remote3, Remote4, FilterTime, BindIp };

inline constexpr int kRemoteConsoles = 4;
inline constexpr int kFilterTimeMax = 65535;

// The dialog's values, with their defaults before a parameter text is loaded.
struct AgentFields {
    QString master = QStringLiteral("0.0.0.0");
    std::array<QString, kRemoteConsoles> remote = {
        QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"),
        QStringLiteral("0.0.0.0")};
    std::array<qint32, kRemoteConsoles> ports = {};
    int filterTime = 180;
    QString bindIp = QStringLiteral("0.0.0.0");
};

struct AgentLoadResult {
    enum Kind { Ok, SyntaxError, BadAddress };
    Kind kind = Ok;
    // The text to show the operator for a failure.
    QString message;
    // The field whose value was not an address (BadAddress only).
    AgentField field = AgentField::Master;
};

struct AgentFieldFailure {
    AgentField field;
    QString text;
};

// The largest parameter text that fits the send buffer (8072 bytes with its terminating NUL).
inline constexpr qsizetype kAgentTextMaxBytes = 8071;

// Reads a parameter text (8-bit, no declaration) into `elements` (appended in document order)
// and the dialog's values. What was read before a failure stays.
AgentLoadResult LoadAgentParameters(QByteArrayView text, std::vector<AgentConfigElement>& elements,
                                    AgentFields& fields);

// The parameter text of `elements`, in the one form the detectors read.
QByteArray WriteAgentParameters(const std::vector<AgentConfigElement>& elements);

// The first value the detector would not accept, in the order the operator is told.
std::optional<AgentFieldFailure> ValidateAgentFields(const AgentFields& fields);

// Puts the dialog's values into the parameters that were received; adds none.
void WriteBackAgentFields(const AgentFields& fields, std::vector<AgentConfigElement>& elements);

// The text an address field shows for a value that is not a dotted IPv4 address.
QString AddressErrorText(const QString& value);

// An integer value as the detector writes it; anything that is not a decimal integer is 0.
qint32 AgentNumber(QStringView text);

} // namespace lk
