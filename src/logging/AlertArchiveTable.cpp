#include "logging/AlertArchiveTable.h"

#include "logging/AlertArchiveSchema.h"
#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/GbkText.h"

#include <QDate>
#include <iterator>

namespace lk {

namespace {

constexpr int kColumnCount = int(std::size(AlertArchiveSchema::kColumns));

QString InsertSql(int rows) {
    QString sql = QStringLiteral("INSERT INTO alerts (");
    for (int c = 0; c < kColumnCount; ++c) {
        if (c)
            sql += u',';
        sql += QLatin1StringView(AlertArchiveSchema::kColumns[c]);
    }
    sql += QStringLiteral(") VALUES ");
    QString one = QStringLiteral("(");
    for (int c = 0; c < kColumnCount; ++c)
        one += c ? QStringLiteral(",?") : QStringLiteral("?");
    one += u')';
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += u',';
        sql += one;
    }
    return sql;
}

// Text columns are NOT NULL: an empty text is bound as an empty string, never as null.
QString Text(QByteArrayView gbk) {
    QString text = FromGbk(gbk);
    if (text.isNull())
        text = QLatin1StringView("");
    return text;
}

QString Dotted(quint32 net) {
    return DottedFromNet(net);
}

void AppendNumber(QChar*& out, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += digits;
}

} // namespace

bool AlertArchiveTable::Ensure(QSqlDatabase& db, DbTarget::Kind kind) {
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(kind == DbTarget::Kind::SQLite
                                            ? AlertArchiveSchema::kCreateSqlite
                                            : AlertArchiveSchema::kCreatePostgres)))
        return false;
    for (const char* index : AlertArchiveSchema::kIndexes)
        if (!query.exec(QString::fromLatin1(index)))
            return false;
    return true;
}

int AlertArchiveTable::DeleteReceivedBefore(QSqlDatabase& db, const QDateTime& cutoff,
                                            int batch) {
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM alerts WHERE id IN (SELECT id FROM alerts "
                                      "WHERE received < ? LIMIT ?)")))
        return -1;
    query.addBindValue(DateText(cutoff));
    query.addBindValue(batch);
    if (!query.exec())
        return -1;
    return query.numRowsAffected();
}

QString AlertArchiveTable::DateText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString AlertArchiveTable::WallClockText(quint32 seconds) {
    const QDate date = QDate(1970, 1, 1).addDays(qint64(seconds / 86400));
    const unsigned secs = seconds % 86400;
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    AppendNumber(out, unsigned(date.year()), 4);
    *out++ = u'-';
    AppendNumber(out, unsigned(date.month()), 2);
    *out++ = u'-';
    AppendNumber(out, unsigned(date.day()), 2);
    *out++ = u'T';
    AppendNumber(out, secs / 3600, 2);
    *out++ = u':';
    AppendNumber(out, secs / 60 % 60, 2);
    *out++ = u':';
    AppendNumber(out, secs % 60, 2);
    return text;
}

AlertArchiveWriter::AlertArchiveWriter(QSqlDatabase db, DbTarget::Kind kind,
                                       QString consoleAddress)
    : db_(std::move(db)), kind_(kind), console_(std::move(consoleAddress)), one_(db_),
      many_(db_) {
    if (console_.isNull())
        console_ = QLatin1StringView("");
}

bool AlertArchiveWriter::Insert(const ArchivedAlert* rows, qsizetype count) {
    static const QString manySql = InsertSql(kRowsPerStatement);
    static const QString oneSql = InsertSql(1);
    qsizetype done = 0;
    while (count - done >= kRowsPerStatement) {
        if (!manyPrepared_) {
            manyPrepared_ = many_.prepare(manySql);
            if (!manyPrepared_) {
                error_ = many_.lastError();
                return false;
            }
        }
        if (!Run(many_, kRowsPerStatement, rows + done))
            return false;
        done += kRowsPerStatement;
    }
    for (; done < count; ++done) {
        if (!onePrepared_) {
            onePrepared_ = one_.prepare(oneSql);
            if (!onePrepared_) {
                error_ = one_.lastError();
                return false;
            }
        }
        if (!Run(one_, 1, rows + done))
            return false;
    }
    return true;
}

bool AlertArchiveWriter::Run(QSqlQuery& query, int rows, const ArchivedAlert* first) {
    for (int r = 0; r < rows; ++r)
        Bind(query, r * kColumnCount, first[r]);
    if (query.exec())
        return true;
    error_ = query.lastError();
    return false;
}

void AlertArchiveWriter::Bind(QSqlQuery& q, int base, const ArchivedAlert& a) {
    // The order of AlertArchiveSchema::kColumns.
    int i = base;
    q.bindValue(i++, ReceivedText(a.receivedMs));
    q.bindValue(i++, AlertArchiveTable::WallClockText(a.logDate));
    q.bindValue(i++, console_);
    q.bindValue(i++, Dotted(a.detector));
    q.bindValue(i++, a.detectorType);
    q.bindValue(i++, qint64(a.ruleId));
    q.bindValue(i++, Text(a.event));
    q.bindValue(i++, qint64(a.groups));
    q.bindValue(i++, qint64(a.actions));
    q.bindValue(i++, qint64(a.actionState));
    q.bindValue(i++, qint64(a.count));
    q.bindValue(i++, int(a.groups & 0x3));
    q.bindValue(i++, Dotted(a.src));
    q.bindValue(i++, int(a.srcPort));
    q.bindValue(i++, Dotted(a.dst));
    q.bindValue(i++, int(a.dstPort));
    q.bindValue(i++, Text(a.srcMac));
    q.bindValue(i++, Text(a.dstMac));
    q.bindValue(i++, qint64(NetToHost(a.src)));
    q.bindValue(i++, qint64(NetToHost(a.dst)));
    const QByteArray raw = Base64Decode(a.rawBase64);
    q.bindValue(i++, raw.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(raw));
    q.bindValue(i++, a.filtered ? 1 : 0);
}

const QString& AlertArchiveWriter::ReceivedText(qint64 ms) {
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != receivedSecond_) {
        receivedSecond_ = second;
        receivedText_ = AlertArchiveTable::DateText(QDateTime::fromSecsSinceEpoch(second));
    }
    return receivedText_;
}

} // namespace lk
