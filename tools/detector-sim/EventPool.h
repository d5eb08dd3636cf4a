#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace lk::tools {

// One rule a detector can report: its id, classification bits and event name (GBK bytes, as
// the alert carries it).
struct RuleEvent {
    quint32 id = 0;
    quint32 groups = 0;
    QByteArray msg;
};

// The events a detector draws its alerts from, with the header of the library they came from.
class EventPool {
public:
    static constexpr quint32 kIntranetBit = 0x4000;

    // Both readers keep what they understood; a library without rules yields an empty pool.
    // The console's template form (UTF-16 XML, names in plain text).
    static std::optional<EventPool> FromTemplate(const QString& path, QString* why);
    // The rule file form a detector receives (8-bit XML, names and template name in Base64).
    static std::optional<EventPool> FromDetectorRuleFile(const QString& path, QString* why);
    static EventPool FromEvents(QList<RuleEvent> events, QString version, QString templateName);

    // Events of network detectors: the library's rules that are not intranet rules.
    const QList<RuleEvent>& Network() const { return network_; }
    // Events of intranet detectors: the library's intranet rules, else all rules marked as such.
    const QList<RuleEvent>& Intranet() const { return intranet_; }
    bool Empty() const { return network_.isEmpty(); }
    int NetworkCount() const { return int(network_.size()); }
    const QString& Version() const { return version_; }
    const QString& TemplateName() const { return templateName_; }

private:
    void Split(QList<RuleEvent> all);

    QList<RuleEvent> network_;
    QList<RuleEvent> intranet_;
    QString version_;
    QString templateName_;
};

} // namespace lk::tools
