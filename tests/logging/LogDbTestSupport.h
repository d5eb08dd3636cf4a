#pragma once
#include "PgCluster.h"
#include "QtTestSupport.h"
#include "logging/DbTarget.h"
#include "logging/LogDatabaseWorker.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Test failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lk::test {

enum class Backend { SQLite, PostgreSQL };

inline void PrintTo(Backend backend, std::ostream* os) {
    *os << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Writes etc/db.conf of an installation folder naming `connection`.
inline void WriteDbConf(const QString& appDir, const QString& connection) {
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("etc")));
    QFile file(appDir + QStringLiteral("/etc/db.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dbconf>\n"
               "<defaultdatabase name=\"logdb\"/>\n<logdb connection=\"" +
               connection.toUtf8() + "\"/>\n</dbconf>\n");
}

// The connection string of a database of this back end for the installation `appDir` (a file
// under its log folder, or the shared throwaway PostgreSQL cluster). Empty when there is none;
// `error` says why.
inline QString ConnectionFor(Backend backend, const QString& appDir, QString& error) {
    if (backend == Backend::SQLite) {
        QDir(appDir).mkpath(QStringLiteral("log"));
        return QStringLiteral("Driver=QSQLITE;Database=log/syslog.db;");
    }
    PgCluster& pg = PgCluster::Shared();
    if (!pg.Ok()) {
        error = pg.Error();
        return {};
    }
    return pg.ConnectionString();
}

// The test's own connection to the database under test; the named tables are dropped when it
// opens, so every test starts from nothing.
class DbReader {
public:
    DbReader(const DbTarget& target, QStringList dropTables,
             const QString& name = QStringLiteral("test_reader"))
        : name_(name) {
        QSqlDatabase db = target.AddConnection(name_);
        ok_ = db.open();
        error_ = db.lastError().text();
        QSqlQuery query(db);
        for (const QString& table : dropTables)
            query.exec(QStringLiteral("drop table if exists ") + table);
    }
    ~DbReader() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool Ok() const { return ok_; }
    const QString& Error() const { return error_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    // Opens the connection again (after the server was restarted).
    bool Reopen() {
        QSqlDatabase db = Db();
        db.close();
        return db.open();
    }
    // The values of one integer column of a query's rows.
    std::vector<qint64> Numbers(const QString& sql) const {
        std::vector<qint64> values;
        for (const QString& v : Column(sql))
            values.push_back(v.toLongLong());
        return values;
    }
    // The values of one column of a query's rows, as texts.
    QStringList Column(const QString& sql) const {
        QStringList values;
        QSqlQuery query(Db());
        if (!query.exec(sql))
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

private:
    QString name_;
    bool ok_ = false;
    QString error_;
};

// Keeps events flowing until the worker's counts meet `done`.
inline bool WaitCounts(const LogDatabaseWorker& worker,
                       const std::function<bool(const LogDatabaseWorker::Counts&)>& done,
                       int limitMs = 30000) {
    return WaitFor([&] { return done(worker.GetCounts()); }, limitMs);
}

} // namespace lk::test
