#include "logging/SqliteLogSettings.h"

#include "logging/AlertArchiveSchema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace lk {

namespace {

// The first value of a statement's answer; an invalid value when it failed or gave no row.
QVariant Value(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

bool SetJournalMode(QSqlDatabase& db, const QString& mode) {
    return Value(db, QStringLiteral("PRAGMA journal_mode=") + mode).toString().toLower() == mode;
}

} // namespace

void SqliteLogSettings::Apply(QSqlDatabase& db) {
    QSqlQuery query(db);
    // Results are not checked. page_size comes before WAL is turned on, since a WAL database keeps
    // its page size. A negative cache_size counts KiB, so this asks for 64 MiB.
    query.exec(QStringLiteral("PRAGMA page_size=%1").arg(kPageSize));
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    query.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(kCacheKiB));
}

int SqliteLogSettings::PageSize(QSqlDatabase& db) {
    return Value(db, QStringLiteral("PRAGMA page_size")).toInt();
}

bool SqliteLogSettings::RewriteForArchive(QSqlDatabase& db) {
    QSqlQuery probe(db);
    probe.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    probe.addBindValue(QString::fromLatin1(AlertArchiveSchema::kTable));
    if (!probe.exec() || probe.next())
        return false;
    // The probe statement is released before VACUUM, which fails while other statements on the
    // connection are still active.
    probe = QSqlQuery();
    const int pageSize = PageSize(db);
    const qint64 pages = Value(db, QStringLiteral("PRAGMA page_count")).toLongLong();
    // Example: 2000 pages of 4096 bytes are 8,192,000 bytes, under the 32 MiB limit, so that file
    // is rewritten.
    if (pageSize <= 0 || pageSize == kPageSize || qint64(pageSize) * pages > kMaxRewriteBytes)
        return false;
    // A WAL database keeps its page size; leaving WAL needs the file to itself.
    if (!SetJournalMode(db, QStringLiteral("delete"))) {
        SetJournalMode(db, QStringLiteral("wal"));
        return false;
    }
    QSqlQuery query(db);
    const bool rewritten = query.exec(QStringLiteral("PRAGMA page_size=%1").arg(kPageSize)) &&
                           query.exec(QStringLiteral("VACUUM")) && PageSize(db) == kPageSize;
    // The statement is released before the journal mode goes back to WAL.
    query = QSqlQuery();
    SetJournalMode(db, QStringLiteral("wal"));
    return rewritten;
}

} // namespace lk
