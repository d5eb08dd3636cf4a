/*
 * Opens the log database at start-up; when that fails it shows one exclamation-box warning and
 * returns false, so start-up carries on without a writer.
 */
#include "logging/StartupLogStore.h"

#include "messaging/MessageCatalog.h"
#include "platform/MessageBox.h"

namespace lk {

bool OpenSystemLogAtStart(LogDatabase& logs, const QString& appPath) {
    if (logs.OpenAtStart(appPath))
        return true;
    MessageBox::Current().Show(
        QString::fromUtf8(MessageCatalog::kCaption),
        QStringLiteral("初使化系统数据库失败，可能是SQL Server没有运行。停止记录系统日志"),
        MessageBox::Icon::Exclamation, MessageBox::Ok);
    return false;
}

} // namespace lk
