#pragma once
#include "logging/DbTarget.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

namespace tallyglass::test {

enum class Backend { SQLite, PostgreSQL };

inline void PrintTo(Backend backend, std::ostream* os) {
    *os << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

// One alert as the console's archive writer stores it.
struct SampleAlert {
    QString logdate; // "yyyy-MM-dd HH:mm:ss"
    QString detector;
    quint32 ruleId = 10000;
    QString event;
    quint32 groups = 0;
    QString src;
    int srcPort = 0;
    QString dst;
    int dstPort = 0;
    qint64 count = 1;
    bool filtered = false;
    QByteArray raw = {};
    quint32 actions = 0x20001;
    QString srcMac = QStringLiteral("00-11-22-33-44-55");
    QString dstMac = QStringLiteral("66-77-88-99-AA-BB");
};

// Six alerts over two days (2026-03-01 and 02); events are unique except where a rule
// repeats; the fifth and sixth share their time.
const QList<SampleAlert>& SixAlerts();

// An installation folder whose etc/db.conf names an empty log database of one back end
// (SQLite in the folder, or the test process's throwaway PostgreSQL cluster), and a writable
// connection of the test's own to fill it.
class ArchiveInstall {
public:
    explicit ArchiveInstall(Backend backend);
    ~ArchiveInstall();

    // Empty when the set-up worked.
    const QString& Error() const { return error_; }
    QString AppPath() const { return dir_.path(); }
    QSqlDatabase Writer() const;
    lk::DbTarget::Kind Kind() const { return target_.kind; }

    // The alerts table and its indexes, made with the archive's own statements.
    bool CreateAlerts();
    // The new row's id, 0 on failure.
    qint64 Insert(const SampleAlert& alert);
    bool CreateSysLog();
    bool InsertSysLog(const QString& logdate, int danger, const QString& source,
                      const QString& user, const QString& msg);
    // db.conf with another connection string.
    void WriteDbConf(const QString& connection);

private:
    QTemporaryDir dir_;
    QString name_;
    lk::DbTarget target_;
    QString error_;
};

} // namespace tallyglass::test
