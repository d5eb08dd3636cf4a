/*
 * Checks whether a log database target can be opened and queried, either blocking through Try or
 * on a worker thread through Start. Try first checks the SQLite file on disk, then opens a
 * uniquely named Qt SQL connection, runs one small query and removes the connection again. Start
 * runs Try on a QThread and stores the result in result_. Once that thread ends, it emits finished
 * on this object's thread. Only one thread runs at a time, and the destructor waits for it.
 */
#include "cfgdesk/DatabaseProbe.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace cfgdesk {

namespace {

QString NextConnectionName() {
    // Atomic because probes can run on several threads at once; successive calls give
    // "cfgdesk-probe-0", "cfgdesk-probe-1" and so on, so no two live connections share a name.
    static QAtomicInteger<int> counter;
    return QStringLiteral("cfgdesk-probe-%1").arg(counter.fetchAndAddRelaxed(1));
}

DatabaseProbe::Result Query(QSqlDatabase& db, const QString& statement) {
    if (!db.open())
        return {false, QStringLiteral("连接失败: %1").arg(db.lastError().text())};
    QSqlQuery query(db);
    if (!query.exec(statement))
        return {false, QStringLiteral("查询失败: %1").arg(query.lastError().text())};
    return {true, QStringLiteral("连接成功")};
}

} // namespace

DatabaseProbe::DatabaseProbe(QObject* parent) : QObject(parent) {}

DatabaseProbe::~DatabaseProbe() {
    if (thread_)
        thread_->wait();
}

DatabaseProbe::Result DatabaseProbe::Try(const lk::DbTarget& target) {
    if (target.kind == lk::DbTarget::Kind::SQLite) {
        const QFileInfo file(target.database);
        if (!file.exists()) {
            const QFileInfo folder(file.absolutePath());
            if (folder.isDir() && folder.isWritable())
                return {true, QStringLiteral("数据库文件尚不存在，控制台启动时将创建它")};
            return {false, QStringLiteral("文件夹 %1 不存在或不可写").arg(folder.filePath())};
        }
        if (!file.isFile())
            return {false, QStringLiteral("%1 不是文件").arg(file.filePath())};
    }
    const QString name = NextConnectionName();
    Result result;
    {
        QSqlDatabase db = target.AddConnection(name);
        if (target.kind == lk::DbTarget::Kind::SQLite)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // Reading sqlite_master makes SQLite actually parse the file, so a file that is not a
        // database fails here rather than at open.
        result = Query(db, target.kind == lk::DbTarget::Kind::SQLite
                               ? QStringLiteral("select count(*) from sqlite_master")
                               : QStringLiteral("select 1"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

bool DatabaseProbe::Start(const lk::DbTarget& target) {
    if (thread_)
        return false;
    // The result is read only after the thread has finished.
    thread_ = QThread::create([this, target] { result_ = Try(target); });
    // The slot runs on this object's thread; it clears thread_ before emitting so that a slot
    // connected to finished can call Start again at once.
    connect(thread_, &QThread::finished, this, [this] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit finished(result_.ok, result_.text);
    });
    thread_->start();
    return true;
}

} // namespace cfgdesk
