/*
 * Gives each writer its own named Qt SQL connection. Open reads the connection string from the
 * db.conf file. OpenConnection parses it into a target, connects and makes sure the table exists,
 * and Write inserts one row stamped with the current time. Close runs before every open and at
 * destruction, so a writer never leaves an old connection registered under its name.
 */
#include "logging/SystemLogDatabase.h"

#include "logging/DbConf.h"
#include "logging/SysLogTable.h"
#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/OsUser.h"
#include "public/GbkText.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>

namespace lk {

namespace {

QString NextConnectionName() {
    // The atomic counter gives writers built on different threads distinct names, since Qt keys
    // connections by name.
    static std::atomic<int> counter{0};
    return QStringLiteral("lk_syslog_%1").arg(++counter);
}

// The text as the database keeps it: at most this many GBK bytes, never half a character.
QString Bounded(const QString& text, qsizetype maxBytes) {
    return FromGbk(ToGbkBounded(text, maxBytes));
}

} // namespace

SystemLogDatabase::SystemLogDatabase() : name_(NextConnectionName()) {}

SystemLogDatabase::~SystemLogDatabase() {
    Close();
}

void SystemLogDatabase::Close() {
    if (!QSqlDatabase::contains(name_))
        return;
    {
        // The inner scope destroys this handle before removeDatabase. Qt warns when a connection
        // is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    open_ = false;
}

bool SystemLogDatabase::Open(const QString& installDir) {
    return OpenConnection(DbConf::ConnectionString(AppFile(installDir, InstallPaths::kDbConf)),
                          installDir);
}

bool SystemLogDatabase::OpenConnection(const QString& connection, const QString& installDir) {
    Close();
    connection_ = connection;
    target_ = DbTarget::Parse(connection, installDir);
    // An unparsable string returns before any Qt connection is added, so Target() stays empty.
    if (!target_)
        return false;
    bool ok = false;
    {
        QSqlDatabase db = target_->AddConnection(name_);
        // Ensure runs only after a successful open. If either step fails, the connection is
        // removed and the target forgotten.
        ok = db.open() && SysLogTable::Ensure(db, target_->kind);
    }
    if (!ok) {
        Close();
        target_.reset();
        return false;
    }
    open_ = true;
    return true;
}

bool SystemLogDatabase::Write(const SysLogEntry& entry) {
    // These are the same defaults and 250-byte bounds as SysLogTable::RecordOf, so rows look alike
    // whichever path writes them.
    const QString source = Bounded(
        entry.source.isEmpty() ? QStringLiteral("中央控制台") : entry.source, kMaxFieldBytes);
    const QString user = Bounded(
        entry.user.isEmpty() ? OsUserName().left(kMaxOsUserChars) : entry.user, kMaxFieldBytes);
    const QString message = Bounded(entry.message, kMaxFieldBytes);
    if (!open_ || !target_)
        return false;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("insert into syslog (logdate, danger, eventid, source, "
                                      "userinfo, msg) VALUES(?, ?, ?, ?, ?, ?)")))
        return false;
    // The time is taken when the row is inserted, not when the entry was built.
    query.addBindValue(SysLogTable::DateValue(QDateTime::currentDateTime(), target_->kind));
    query.addBindValue(entry.danger);
    query.addBindValue(0); // the event number column always receives 0
    query.addBindValue(source);
    query.addBindValue(user);
    query.addBindValue(message);
    return query.exec();
}

bool SystemLogDatabase::WriteAudit(const SysLogEntry& entry) {
    SysLogEntry audit = entry;
    // This overrides whatever source the caller set.
    audit.source = QStringLiteral("审计系统");
    return Write(audit);
}

} // namespace lk
