/*
 * Builds throwaway installations for the archive tests. Each ArchiveInstall owns a temporary
 * folder, writes etc/db.conf naming either an SQLite file inside it or the shared PostgreSQL
 * cluster, and opens its own named Qt connection to that database for writing. Construction does
 * this set-up, and a failure leaves a message in error_, so callers check Error() before anything
 * else. CreateAlerts or CreateSysLog must run before the matching inserts, which write through
 * Writer() and store dates in each back end's form. SixAlerts supplies the shared sample rows.
 */
#include "ArchiveFixture.h"

#include "PgCluster.h"
#include "logging/AlertArchiveSchema.h"
#include "messaging/Addresses.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>

namespace tallyglass::test {

namespace {

// Qt connection names are process-wide. The atomic counter gives each instance its own name, even
// across threads, so two installs never share or remove each other's connection.
QString NextName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("archive-fixture-%1").arg(++counter);
}

} // namespace

const QList<SampleAlert>& SixAlerts() {
    // The groups values are chosen so that groups & 3, the stored severity, covers 3, 2, 1 and 0.
    // For example, 0x00300043 & 3 gives 3 and 0x4000 & 3 gives 0.
    static const QList<SampleAlert> alerts = {
        {"2026-03-01 08:00:00", "10.10.0.11", 10001, "WEB-IIS cmd.exe", 0x00300043, "10.1.2.3",
         1025, "192.168.1.10", 80, 1, false},
        {"2026-03-01 08:30:00", "10.10.0.11", 10002, "SCAN nmap", 0x32, "10.1.9.9", 4000,
         "192.168.1.11", 22, 5, true},
        {"2026-03-01 09:15:00", "10.10.0.12", 10001, "WEB-IIS cmd.exe", 0x43, "10.2.0.1", 5000,
         "192.168.1.10", 80, 2, false},
        {"2026-03-01 23:59:59", "10.10.0.12", 10003, "FTP 'site exec' \"x\"", 0x1, "172.16.0.5", 21,
         "10.1.2.3", 2121, 1, false},
        {"2026-03-02 00:00:00", "10.10.0.13", 10004, "100%_match", 0x4000, "255.255.255.255", 0,
         "0.0.0.0", 65535, 1, true},
        {"2026-03-02 00:00:00", "10.10.0.11", 10002, "SCAN nmap", 0x2, "10.1.2.4", 80,
         "192.168.2.1", 443, 3, false},
    };
    return alerts;
}

ArchiveInstall::ArchiveInstall(Backend backend) : name_(NextName()) {
    // A QTemporaryDir that could not be created makes every later path meaningless, so set-up
    // stops here with only error_ set.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    QString connection;
    if (backend == Backend::SQLite) {
        // The relative Database=log/archive.db needs the log folder to exist, and DbTarget::Parse
        // is given the install folder together with the connection string.
        QDir(dir_.path()).mkpath(QStringLiteral("log"));
        connection = QStringLiteral("Driver=QSQLITE;Database=log/archive.db;");
    } else {
        lk::test::PgCluster& pg = lk::test::PgCluster::Shared();
        // The PostgreSQL cluster is shared by the whole test process. If it failed to start, its
        // error becomes this install's error.
        if (!pg.Ok()) {
            error_ = pg.Error();
            return;
        }
        connection = pg.ConnectionString();
    }
    WriteDbConf(connection);
    target_ = *lk::DbTarget::Parse(connection, dir_.path());
    QSqlDatabase db = target_.AddConnection(name_);
    if (!db.open()) {
        error_ = db.lastError().text();
        return;
    }
    QSqlQuery q(db);
    // The shared PostgreSQL database keeps tables from earlier tests, so both tables are dropped
    // to start empty. On a new SQLite file these drops find nothing.
    q.exec(QStringLiteral("DROP TABLE IF EXISTS alerts"));
    q.exec(QStringLiteral("DROP TABLE IF EXISTS syslog"));
}

ArchiveInstall::~ArchiveInstall() {
    {
        // The handle lives in its own block so it is destroyed before removeDatabase. Qt warns if
        // a connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase ArchiveInstall::Writer() const {
    // Passing false returns the existing named connection without opening it again.
    return QSqlDatabase::database(name_, false);
}

void ArchiveInstall::WriteDbConf(const QString& connection) {
    QDir(dir_.path()).mkpath(QStringLiteral("etc"));
    QFile file(dir_.filePath(QStringLiteral("etc/db.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write db.conf");
        return;
    }
    // The connection string is written unchanged into the attribute. An empty string still yields
    // a logdb element with an empty connection, which the connection tests rely on.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dbconf>\n"
               "<defaultdatabase name=\"logdb\"/>\n<logdb connection=\"" +
               connection.toUtf8() + "\"/>\n</dbconf>\n");
}

bool ArchiveInstall::CreateAlerts() {
    QSqlQuery q(Writer());
    const bool sqlite = target_.kind == lk::DbTarget::Kind::SQLite;
    // The tables and indexes come from the archive's own schema statements for the active back
    // end, so the tests read exactly the layout the writer creates.
    if (!q.exec(QLatin1String(sqlite ? lk::AlertArchiveSchema::kCreateSqlite
                                     : lk::AlertArchiveSchema::kCreatePostgres))) {
        error_ = q.lastError().text();
        return false;
    }
    for (const char* index : lk::AlertArchiveSchema::kIndexes) {
        if (!q.exec(QLatin1String(index))) {
            error_ = q.lastError().text();
            return false;
        }
    }
    return true;
}

qint64 ArchiveInstall::Insert(const SampleAlert& a) {
    const bool sqlite = target_.kind == lk::DbTarget::Kind::SQLite;
    QStringList columns;
    QStringList marks;
    for (const char* column : lk::AlertArchiveSchema::kColumns) {
        columns << QLatin1String(column);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(Writer());
    // There is one ? per entry of kColumns. On PostgreSQL, RETURNING id hands back the new key as
    // a result row.
    q.prepare(QStringLiteral("INSERT INTO alerts (%1) VALUES (%2)%3")
                  .arg(columns.join(u','), marks.join(u','),
                       sqlite ? QString() : QStringLiteral(" RETURNING id")));
    // SQLite stores dates with a T separator, so "2026-03-01 08:00:00" becomes
    // "2026-03-01T08:00:00". PostgreSQL gets the text unchanged.
    auto date = [sqlite](const QString& text) {
        return sqlite ? QString(text).replace(u' ', u'T') : text;
    };
    // An address that does not parse is stored as number 0 instead of failing the insert.
    const quint32 srcNum = lk::HostFromDotted(a.src).value_or(0);
    const quint32 dstNum = lk::HostFromDotted(a.dst).value_or(0);
    // In the order of kColumns.
    const QVariantList values = {date(a.logdate),
                                 QStringLiteral("10.10.0.1"),
                                 a.detector,
                                 1,
                                 qint64(a.ruleId),
                                 a.event,
                                 qint64(a.groups),
                                 qint64(a.actions),
                                 0,
                                 a.count,
                                 int(a.groups & 3),
                                 a.src,
                                 a.srcPort,
                                 a.dst,
                                 a.dstPort,
                                 a.srcMac,
                                 a.dstMac,
                                 qint64(srcNum),
                                 qint64(dstNum),
                                 a.raw,
                                 a.filtered ? 1 : 0};
    // received is bound first and gets the same value as logdate, so the values list must match
    // kColumns from its second entry on. The bind count has to equal the number of ? marks.
    q.addBindValue(date(a.logdate)); // received
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return 0;
    }
    // PostgreSQL reports the id through the RETURNING row and SQLite through lastInsertId. Either
    // path yields 0 when no id comes back, which callers treat as failure.
    if (!sqlite)
        return q.next() ? q.value(0).toLongLong() : 0;
    return q.lastInsertId().toLongLong();
}

bool ArchiveInstall::CreateSysLog() {
    QSqlQuery q(Writer());
    // The logdate column is text on SQLite and timestamp on PostgreSQL, matching the forms
    // InsertSysLog writes.
    const QString dateType = target_.kind == lk::DbTarget::Kind::SQLite
                                 ? QStringLiteral("text")
                                 : QStringLiteral("timestamp");
    if (!q.exec(QStringLiteral("create table syslog (logdate %1, danger integer, eventid "
                               "integer, source text, userinfo text, msg text)")
                    .arg(dateType))) {
        error_ = q.lastError().text();
        return false;
    }
    return true;
}

bool ArchiveInstall::InsertSysLog(const QString& logdate, int danger, const QString& source,
                                  const QString& user, const QString& msg) {
    QSqlQuery q(Writer());
    q.prepare(QStringLiteral("insert into syslog (logdate, danger, eventid, source, userinfo, msg) "
                             "values (?, ?, 0, ?, ?, ?)"));
    // The same date rewrite as in Insert: a space becomes T only for SQLite. eventid is always 0
    // in these rows.
    q.addBindValue(target_.kind == lk::DbTarget::Kind::SQLite ? QString(logdate).replace(u' ', u'T')
                                                              : logdate);
    q.addBindValue(danger);
    q.addBindValue(source);
    q.addBindValue(user);
    q.addBindValue(msg);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace tallyglass::test
