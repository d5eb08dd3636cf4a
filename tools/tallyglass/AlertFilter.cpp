/*
 * Holds the strict parsers for what an operator types into an alert filter, and the check that
 * tells whether a filled-in filter can run. Each parser returns nothing rather than guessing at
 * malformed input. Problem reports only the first failing condition, in a fixed order.
 */
#include "tallyglass/AlertFilter.h"

#include "messaging/Addresses.h"

#include <QRegularExpression>

namespace tallyglass {

namespace {

// Matches the pattern ParseDateTime reads, so DateTimeText output parses back.
constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Plain decimal digits only, at most `maxDigits` of them.
std::optional<quint64> ParseDigits(QStringView text, int maxDigits) {
    // Refuses empty text, signs and blanks. The digit cap keeps the value within quint64, since
    // ten digits reach at most 9,999,999,999.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QString AlertFilter::Problem() const {
    if (from && !from->isValid())
        return QStringLiteral("开始时间无效");
    if (to && !to->isValid())
        return QStringLiteral("结束时间无效");
    if (from && to && *from > *to)
        return QStringLiteral("开始时间晚于结束时间");
    // A bit above bit 3 means a severity over kMaxSeverity. Example: 0x10 fails and 0x0F passes.
    if (severities >> (kMaxSeverity + 1))
        return QStringLiteral("危险程度无效");
    // An empty detector means unset and is not checked.
    if (!detector.isEmpty() && !ParseDetector(detector))
        return QStringLiteral("探测器地址无效");
    return {};
}

std::optional<QDateTime> ParseDateTime(QStringView text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\z)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(),
                     m.capturedView(3).toInt());
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(),
                     m.capturedView(6).toInt());
    // The pattern accepts any two digits, so month 13 or hour 25 are caught here by QDate and
    // QTime.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString DateTimeText(const QDateTime& when) {
    return when.toString(QLatin1String(kDateTimeFormat));
}

std::optional<QString> ParseDetector(QStringView text) {
    if (text.isEmpty() || text.trimmed().size() != text.size())
        return std::nullopt;
    for (const QStringView part : text.split(u'.')) {
        if (part.size() > 1 && part.front() == u'0')
            return std::nullopt;
    }
    const std::optional<quint32> host = lk::HostFromDotted(text.toString());
    if (!host)
        return std::nullopt;
    // Printed back from the host number, so the stored text is the normalised form.
    return lk::DottedFromHost(*host);
}

std::optional<quint32> ParseRuleId(QStringView text) {
    const std::optional<quint64> value = ParseDigits(text, 10);
    // Ten digits allow up to 9,999,999,999, so values over 32 bits are refused here.
    if (!value || *value > 0xFFFFFFFFu)
        return std::nullopt;
    return quint32(*value);
}

std::optional<quint16> ParsePort(QStringView text) {
    const std::optional<quint64> value = ParseDigits(text, 5);
    // Five digits allow up to 99,999, so "65536" is refused here.
    if (!value || *value > 0xFFFFu)
        return std::nullopt;
    return quint16(*value);
}

} // namespace tallyglass
