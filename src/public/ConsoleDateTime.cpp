/*
 * Writes dates and times in the console's text form and parses that form back. It also converts
 * between epoch seconds and a wall-clock time that carries no time-zone shift.
 */
#include "public/ConsoleDateTime.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace lk {

QString FormatConsoleDate(const QDate& date) {
    // Integer arguments are not padded, so month 3 and day 5 appear as "3" and "5".
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString FormatConsoleTime(const QTime& time) {
    return time.toString(QStringLiteral("H:mm:ss"));
}

QString FormatConsoleDateTime(const QDateTime& dateTime) {
    return FormatConsoleDate(dateTime.date()) + QLatin1Char(' ') +
           FormatConsoleTime(dateTime.time());
}

std::optional<QDateTime> ParseConsoleDateTime(const QString& text) {
    // The pattern is compiled once. The time part is optional, seconds are optional within it, and
    // "-" and "/" may be mixed.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,4})[-/](\d{1,2})[-/](\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A matched but impossible date, such as month 13 or day 31 of a 30-day month, makes QDate
    // invalid, and the text is rejected.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A date without a time means midnight.
    QTime time(0, 0, 0);
    if (m.hasCaptured(4)) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QDateTime WallClockFromSeconds(qint64 seconds) {
    // Reading the seconds as UTC and giving the same date and time fields to a local QDateTime
    // keeps the clock face: 3600 shows 01:00:00 whatever the local zone.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QDateTime(utc.date(), utc.time()); // the same clock face, as local time
}

qint64 LocalWallClockSeconds(const QDateTime& now) {
    // Adding the local offset means that WallClockFromSeconds on the result shows the local clock
    // face again.
    return now.toSecsSinceEpoch() + now.offsetFromUtc();
}

} // namespace lk
