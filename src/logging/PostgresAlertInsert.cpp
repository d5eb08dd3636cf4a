/*
 * Writes batches of alerts to PostgreSQL through libpq prepared statements whose INSERT text uses
 * numbered parameters. Insert splits a batch into statements of kRowsPerStatement rows, then
 * single-row statements for the rest, preparing each kind the first time it is needed. Run
 * converts each alert to its column values, text except the raw bytes which go in binary, and
 * executes the statement. A failing prepare or run stores a QSqlError in error_ and stops the
 * batch. ReceivedText keeps the received-time text of the last second across rows.
 */
#include "logging/PostgresAlertInsert.h"

#include "logging/AlertArchiveSchema.h"
#include "logging/AlertArchiveTable.h"
#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/GbkText.h"

#include <QDateTime>
#include <array>
#include <iterator>
#include <libpq-fe.h>
#include <vector>

namespace lk {

namespace {

constexpr int kColumnCount = int(std::size(AlertArchiveSchema::kColumns));
// Run binds the column at this index in binary, and sends NULL when its decoded bytes are empty.
// It must match the position of the raw bytes in the value list built there.
constexpr int kRawColumn = 20; // its place in AlertArchiveSchema::kColumns

// Parameters are numbered across rows. With N columns, row r uses $(r*N+1) to $((r+1)*N), so two
// rows give ($1..$N),($N+1..$2N).
QByteArray InsertSql(int rows) {
    QByteArray sql = "INSERT INTO alerts (";
    for (int c = 0; c < kColumnCount; ++c)
        sql += QByteArray(c ? "," : "") + AlertArchiveSchema::kColumns[c];
    sql += ") VALUES ";
    int parameter = 0;
    for (int r = 0; r < rows; ++r) {
        sql += r ? ",(" : "(";
        for (int c = 0; c < kColumnCount; ++c)
            sql += (c ? ",$" : "$") + QByteArray::number(++parameter);
        sql += ')';
    }
    return sql;
}

} // namespace

PostgresAlertInsert::PostgresAlertInsert(pg_conn* connection, const QString& console)
    : connection_(connection), console_(console.toUtf8()) {}

bool PostgresAlertInsert::Prepare(const char* name, int rows, bool& prepared) {
    // Each statement name is prepared once per object. A failed prepare leaves the flag false, so
    // a later call tries again.
    if (prepared)
        return true;
    PGresult* result = PQprepare(connection_, name, InsertSql(rows).constData(), 0, nullptr);
    prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!prepared)
        error_ =
            QSqlError(QStringLiteral("PostgreSQL: unable to prepare the alert insert"),
                      QString::fromUtf8(PQerrorMessage(connection_)), QSqlError::StatementError,
                      QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)));
    PQclear(result);
    return prepared;
}

bool PostgresAlertInsert::Insert(const ArchivedAlert* rows, qsizetype count) {
    qsizetype done = 0;
    // Example: 130 alerts run two 64-row statements and then two one-row statements.
    while (count - done >= kRowsPerStatement) {
        if (!Prepare("lk_alerts_many", kRowsPerStatement, manyPrepared_) ||
            !Run("lk_alerts_many", rows + done, kRowsPerStatement))
            return false;
        done += kRowsPerStatement;
    }
    for (; done < count; ++done)
        if (!Prepare("lk_alerts_one", 1, onePrepared_) || !Run("lk_alerts_one", rows + done, 1))
            return false;
    return true;
}

bool PostgresAlertInsert::Run(const char* name, const ArchivedAlert* rows, int count) {
    // Every value as text but the raw bytes; all of them live until the statement has run.
    std::vector<std::array<QByteArray, kColumnCount>> values(static_cast<size_t>(count));
    // params, lengths and formats are flat arrays of count×kColumnCount entries, in the same
    // parameter order as InsertSql.
    std::vector<const char*> params(size_t(count) * kColumnCount);
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size(), 0);
    for (int r = 0; r < count; ++r) {
        const ArchivedAlert& a = rows[r];
        auto& v = values[size_t(r)];
        // The list follows the order of AlertArchiveSchema::kColumns. The raw bytes sit at
        // kRawColumn, and one entry is the low two bits of groups.
        v = {ReceivedText(a.receivedMs),
             AlertArchiveTable::WallClockText(a.logDate).toLatin1(),
             console_,
             DottedFromNet(a.detector).toLatin1(),
             QByteArray::number(a.detectorType),
             QByteArray::number(a.ruleId),
             GbkToUtf8(a.event),
             QByteArray::number(a.groups),
             QByteArray::number(a.actions),
             QByteArray::number(a.actionState),
             QByteArray::number(a.count),
             QByteArray::number(a.groups & 0x3),
             DottedFromNet(a.src).toLatin1(),
             QByteArray::number(a.srcPort),
             DottedFromNet(a.dst).toLatin1(),
             QByteArray::number(a.dstPort),
             GbkToUtf8(a.srcMac),
             GbkToUtf8(a.dstMac),
             QByteArray::number(NetToHost(a.src)),
             QByteArray::number(NetToHost(a.dst)),
             Base64Decode(a.rawBase64),
             QByteArray(a.filtered ? "1" : "0")};
        for (int c = 0; c < kColumnCount; ++c) {
            const size_t i = size_t(r) * kColumnCount + size_t(c);
            // Text parameters must not be null: an empty text is "", never NULL. No raw bytes
            // are NULL.
            params[i] = c == kRawColumn && v[size_t(c)].isEmpty()
                            ? nullptr
                            : (v[size_t(c)].isNull() ? "" : v[size_t(c)].constData());
            // libpq uses lengths only for binary parameters and reads text parameters up to their
            // terminating zero.
            lengths[i] = int(v[size_t(c)].size());
            formats[i] = c == kRawColumn ? 1 : 0;
        }
    }
    // Result format 0 asks for text results. An INSERT returns no rows, so only the status is
    // checked.
    PGresult* result = PQexecPrepared(connection_, name, int(params.size()), params.data(),
                                      lengths.data(), formats.data(), 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        error_ =
            QSqlError(QStringLiteral("PostgreSQL: unable to write the alerts"),
                      QString::fromUtf8(PQerrorMessage(connection_)), QSqlError::StatementError,
                      QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)));
    PQclear(result);
    return ok;
}

const QByteArray& PostgresAlertInsert::ReceivedText(qint64 ms) {
    // Division rounds toward minus infinity, so negative times fall in the right second: -1 ms
    // gives second -1, and 1500 ms gives 1.
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != receivedSecond_) {
        receivedSecond_ = second;
        receivedText_ =
            AlertArchiveTable::DateText(QDateTime::fromSecsSinceEpoch(second)).toLatin1();
    }
    return receivedText_;
}

} // namespace lk
