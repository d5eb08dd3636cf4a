#pragma once
#include "logging/SysLogSwitch.h"

#include <QString>

namespace lk {

// Start-up step: opens the system log writer. On failure warns "初使化系统数据库失败，可能是SQL
// Server没有运行。停止记录系统日志" (caption "入侵侦测系统", no owner) and the console runs on
// without one. True when the writer is open.
bool OpenSystemLogAtStart(SysLogSwitch& logs, const QString& appPath);

} // namespace lk
