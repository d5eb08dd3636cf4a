#pragma once
#include "logging/DbTarget.h"

#include <QObject>
#include <QString>

class QThread;

namespace cfgdesk {

// "测试连接": tries the log database a setting names, off the window's thread.
class DatabaseProbe : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QString text;
    };

    explicit DatabaseProbe(QObject* parent = nullptr);
    ~DatabaseProbe() override; // waits for a try under way (bounded by the connect time-out)

    // An SQLite file that exists is opened read-only and queried; one that does not yet
    // exist passes when its folder is there and writable (the console creates it). A
    // PostgreSQL server is connected to and queried. Blocking.
    static Result Try(const lk::DbTarget& target);

    // Runs Try on a thread of its own; `finished` comes back on this object's thread. False
    // while a try is under way.
    bool Start(const lk::DbTarget& target);
    bool Busy() const { return thread_ != nullptr; }

signals:
    void finished(bool ok, const QString& text);

private:
    QThread* thread_ = nullptr;
    Result result_;
};

} // namespace cfgdesk
