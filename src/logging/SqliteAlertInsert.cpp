/*
 * Writes alerts to SQLite through one prepared statement that lasts as long as the object and is
 * finalized in the destructor. Insert prepares the statement on first use. Step then formats each
 * alert into local buffers, binds them without copying, steps, and resets the statement for the
 * next row. The helpers in the anonymous namespace write numbers, dotted addresses and wall-clock
 * times straight into char buffers. A failure stops the batch and leaves SQLite's message and code
 * in error_.
 */
#include "logging/SqliteAlertInsert.h"

#include "logging/AlertArchiveSchema.h"
#include "logging/AlertArchiveTable.h"
#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/GbkText.h"

#include <QDateTime>
#include <iterator>
#include <sqlite3.h>

namespace lk {

namespace {

constexpr int kColumnCount = int(std::size(AlertArchiveSchema::kColumns));

// Writes `value` in decimal; returns the end.
char* Decimal(char* out, unsigned value) {
    // Ten digits cover the largest 32-bit unsigned value. Digits are collected lowest first and
    // copied out reversed, and the do-loop makes 0 write "0".
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *out++ = digits[--n];
    return out;
}

char* Fixed(char* out, unsigned value, int width) {
    // Zero-padded to `width`, filled from the right. Digits beyond the width are dropped; 7 at
    // width 2 gives "07".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// "a.b.c.d" of an address in network byte order into `out` (16 bytes at least); the length.
int Dotted(quint32 net, char* out) {
    const quint32 host = NetToHost(net);
    char* p = out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        p = Decimal(p, (host >> shift) & 0xFF);
        if (shift)
            *p++ = '.';
    }
    return int(p - out);
}

// The wall-clock text of AlertArchiveTable::WallClockText into `out` (19 bytes).
void WallClock(quint32 seconds, char* out) {
    // Splits the seconds into whole days after 1970-01-01 and seconds of the day, with no time
    // zone applied. Example: 90061 gives day 1 and 3661 s, so "1970-01-02T01:01:01". No
    // terminating zero is written.
    const QDate date = QDate(1970, 1, 1).addDays(qint64(seconds / 86400));
    const unsigned secs = seconds % 86400;
    char* p = Fixed(out, unsigned(date.year()), 4);
    *p++ = '-';
    p = Fixed(p, unsigned(date.month()), 2);
    *p++ = '-';
    p = Fixed(p, unsigned(date.day()), 2);
    *p++ = 'T';
    p = Fixed(p, secs / 3600, 2);
    *p++ = ':';
    p = Fixed(p, secs / 60 % 60, 2);
    *p++ = ':';
    Fixed(p, secs % 60, 2);
}

QString InsertSql() {
    QString sql = QStringLiteral("INSERT INTO alerts (");
    for (int c = 0; c < kColumnCount; ++c)
        sql += (c ? QStringLiteral(",") : QString()) +
               QLatin1StringView(AlertArchiveSchema::kColumns[c]);
    // One placeholder per column: "?" followed by kColumnCount-1 copies of ",?".
    return sql + QStringLiteral(") VALUES (?") + QStringLiteral(",?").repeated(kColumnCount - 1) +
           u')';
}

} // namespace

SqliteAlertInsert::SqliteAlertInsert(sqlite3* handle, const QString& console)
    : handle_(handle), console_(console.toUtf8()) {}

SqliteAlertInsert::~SqliteAlertInsert() {
    sqlite3_finalize(statement_);
}

void SqliteAlertInsert::Fail(int code) {
    const int extended = sqlite3_extended_errcode(handle_);
    error_ = QSqlError(QStringLiteral("SQLite: unable to write the alert"),
                       QString::fromUtf8(sqlite3_errmsg(handle_)), QSqlError::StatementError,
                       QString::number(extended ? extended : code));
}

bool SqliteAlertInsert::Prepare() {
    // The statement is prepared once. A failure leaves statement_ null, so a later Insert tries
    // again.
    if (statement_)
        return true;
    const QByteArray sql = InsertSql().toUtf8();
    const int rc =
        sqlite3_prepare_v2(handle_, sql.constData(), int(sql.size()), &statement_, nullptr);
    if (rc != SQLITE_OK) {
        Fail(rc);
        // sqlite3_finalize does nothing when given a null statement.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        return false;
    }
    return true;
}

bool SqliteAlertInsert::Insert(const ArchivedAlert* rows, qsizetype count) {
    if (!Prepare())
        return false;
    // Rows before a failing one have already been inserted inside the caller's transaction.
    for (qsizetype i = 0; i < count; ++i)
        if (!Step(rows[i]))
            return false;
    return true;
}

bool SqliteAlertInsert::Step(const ArchivedAlert& a) {
    // Every buffer bound here lives until the step below has run.
    char logdate[19];
    char detector[16], src[16], dst[16];
    WallClock(a.logDate, logdate);
    const int detectorSize = Dotted(a.detector, detector);
    const int srcSize = Dotted(a.src, src);
    const int dstSize = Dotted(a.dst, dst);
    const QByteArray event = GbkToUtf8(a.event);
    const QByteArray srcMac = GbkToUtf8(a.srcMac);
    const QByteArray dstMac = GbkToUtf8(a.dstMac);
    const QByteArray raw = Base64Decode(a.rawBase64);
    const QByteArray& received = ReceivedText(a.receivedMs);

    sqlite3_stmt* s = statement_;
    // SQLITE_STATIC lets SQLite use the pointers without copying them. A null data pointer, as
    // from an empty QByteArray, becomes "", so the column gets empty text rather than NULL.
    auto text = [s](int column, const char* data, qsizetype size) {
        sqlite3_bind_text(s, column, data ? data : "", int(size), SQLITE_STATIC);
    };
    // The order of AlertArchiveSchema::kColumns, counted from 1.
    text(1, received.constData(), received.size());
    // The wall-clock buffer has no terminator, so its length is passed as 19.
    text(2, logdate, 19);
    text(3, console_.constData(), console_.size());
    text(4, detector, detectorSize);
    sqlite3_bind_int64(s, 5, a.detectorType);
    sqlite3_bind_int64(s, 6, a.ruleId);
    text(7, event.constData(), event.size());
    sqlite3_bind_int64(s, 8, a.groups);
    sqlite3_bind_int64(s, 9, a.actions);
    sqlite3_bind_int64(s, 10, a.actionState);
    sqlite3_bind_int64(s, 11, a.count);
    sqlite3_bind_int64(s, 12, a.groups & 0x3);
    text(13, src, srcSize);
    sqlite3_bind_int64(s, 14, a.srcPort);
    text(15, dst, dstSize);
    sqlite3_bind_int64(s, 16, a.dstPort);
    text(17, srcMac.constData(), srcMac.size());
    text(18, dstMac.constData(), dstMac.size());
    sqlite3_bind_int64(s, 19, NetToHost(a.src));
    sqlite3_bind_int64(s, 20, NetToHost(a.dst));
    // An empty decoded payload is stored as NULL, as in the PostgreSQL path.
    if (raw.isEmpty())
        sqlite3_bind_null(s, 21);
    else
        sqlite3_bind_blob(s, 21, raw.constData(), int(raw.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 22, a.filtered ? 1 : 0);

    const int rc = sqlite3_step(s);
    // The statement is reset right after the step, whatever the result, so it is ready for the
    // next row. Bindings survive a reset and are overwritten by the next Step.
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        Fail(rc);
        // On failure the bindings are cleared, so the statement keeps no pointer into this call's
        // buffers once Step returns.
        sqlite3_clear_bindings(s);
        return false;
    }
    return true;
}

const QByteArray& SqliteAlertInsert::ReceivedText(qint64 ms) {
    // Rows in the same second reuse the cached text. The division rounds toward minus infinity, so
    // -1 ms is second -1.
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != receivedSecond_) {
        receivedSecond_ = second;
        receivedText_ = AlertArchiveTable::DateText(QDateTime::fromSecsSinceEpoch(second)).toUtf8();
    }
    return receivedText_;
}

} // namespace lk
