#pragma once
#include <QString>
#include <QtGlobal>

namespace lk {

// One event of the console's system log.
struct SysLogEntry {
    qint32 danger = 1; // 1 the console's start and exit, 2 operator commands
    qint32 eventId = 0;
    QString source; // empty: "中央控制台"
    QString user;   // empty: the user running the console
    QString message;
};

// Where the console's system log entries are kept (the log database). The main window owns
// the store; it may be absent, and then nothing is written to or read from the database.
class SystemLogStore {
public:
    virtual ~SystemLogStore() = default;
    virtual bool Write(const SysLogEntry& entry) = 0;
};

} // namespace lk
