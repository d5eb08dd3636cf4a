#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace lk {

// The console's date and time texts: short date "yyyy-m-d" (no leading zeros), time "H:mm:ss".
QString FormatConsoleDate(const QDate& date);
QString FormatConsoleTime(const QTime& time);
// Date, one blank, time.
QString FormatConsoleDateTime(const QDateTime& dateTime);
// Reads a date-time text back: "yyyy-m-d H:mm:ss", "yyyy-m-d" alone, or with "/" as separator.
std::optional<QDateTime> ParseConsoleDateTime(const QString& text);

// Seconds since 1970 of a wall clock, broken down without any time-zone shift: the result
// shows the time the sender's clock showed.
QDateTime WallClockFromSeconds(qint64 seconds);
// The console's own local time as such seconds (UTC plus the local offset).
qint64 LocalWallClockSeconds(const QDateTime& now = QDateTime::currentDateTime());

} // namespace lk
