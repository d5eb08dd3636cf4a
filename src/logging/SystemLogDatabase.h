#pragma once
#include "logging/DbTarget.h"
#include "shell/SystemLogStore.h"

#include <QString>
#include <optional>

namespace lk {

// The writer of the console's rows in the log database's "syslog" table. Open() reads
// \etc\db.conf and connects; every Write() inserts one row with bound values. Used on the
// main thread only; destroying it closes the connection.
class SystemLogDatabase : public SystemLogStore {
public:
    static constexpr qsizetype kMaxFieldBytes = 250; // source, user and message, as GBK bytes
    static constexpr qsizetype kMaxOsUserChars = 255;

    SystemLogDatabase();
    ~SystemLogDatabase() override;
    SystemLogDatabase(const SystemLogDatabase&) = delete;
    SystemLogDatabase& operator=(const SystemLogDatabase&) = delete;

    bool Open(const QString& installDir);
    // Connects to a given connection string (Open's second half).
    bool OpenConnection(const QString& connection, const QString& installDir);
    bool IsOpen() const { return open_; }

    bool Write(const SysLogEntry& entry) override;
    // The audit module's entries: source "审计系统".
    bool WriteAudit(const SysLogEntry& entry);

    const QString& ConnectionText() const { return connection_; }
    // Where the writer is connected; nothing before a successful open.
    const std::optional<DbTarget>& Target() const { return target_; }

private:
    void Close();

    QString connection_;
    QString name_; // the Qt connection's name, unique to this writer
    std::optional<DbTarget> target_;
    bool open_ = false;
};

} // namespace lk
