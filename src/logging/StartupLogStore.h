#pragma once
#include "logging/LogDatabase.h"

#include <QString>

namespace lk {

// Start-up step: starts the log database's worker. When \etc\db.conf names no usable database
// warns "初使化系统数据库失败，可能是SQL Server没有运行。停止记录系统日志" (caption "入侵侦测系统",
// no owner) and the console runs on without one. A database that is named but does not answer
// is no reason to wait: its worker keeps trying, and the operator is told by the worker's
// notices. True when there is a writer.
bool OpenSystemLogAtStart(LogDatabase& logs, const QString& appPath);

} // namespace lk
