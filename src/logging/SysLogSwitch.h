#pragma once
#include "logging/SystemLogDatabase.h"

#include <QString>
#include <functional>
#include <memory>

namespace lk {

// The log writer in use, shared by the main window and the audit module. The main window owns
// its store through StoreFor(); when that store goes, the writer leaves the switch with it, so
// the audit module never writes through a writer the main window has let go, and a writer
// opened after new database settings reaches the audit module too.
class SysLogSwitch : public std::enable_shared_from_this<SysLogSwitch> {
public:
    using Opener = std::function<std::shared_ptr<SystemLogDatabase>(const QString& installDir)>;

    // `opener` opens a fresh writer (nullptr on failure); default: SystemLogDatabase::Open.
    explicit SysLogSwitch(Opener opener = {});

    // Opens the start-up writer. False when it fails (the caller warns).
    bool OpenAtStart(const QString& installDir);
    std::shared_ptr<SystemLogDatabase> Current() const { return current_; }
    // The audit module's hook: writes through the current writer; false when there is none.
    bool WriteAudit(const SysLogEntry& entry);

    // The main window's openLogStore: the first call hands over the start-up writer (none when
    // it failed), every later call opens a new one.
    std::unique_ptr<SystemLogStore> OpenStore(const QString& installDir);

private:
    class Store;
    std::unique_ptr<SystemLogStore> StoreFor(std::shared_ptr<SystemLogDatabase> writer);

    Opener opener_;
    std::shared_ptr<SystemLogDatabase> current_;
    bool handedOver_ = false;
};

} // namespace lk
