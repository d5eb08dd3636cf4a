/*
 * Builds the refusal text for a missing right and checks a right against a RightsService, showing
 * that refusal modally through the current message box when the right is missing.
 */
#include "shell/RightsService.h"

#include "messaging/MessageCatalog.h"
#include "platform/MessageBox.h"

namespace lk {

QString RefusalText(const QString& right) {
    return QStringLiteral("没有") + right + QStringLiteral("的权限");
}

bool RequireRight(RightsService& rights, const QString& right) {
    if (rights.HasRight(right))
        return true;
    MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kInfoCaption), RefusalText(right),
                               MessageBox::Icon::Exclamation, MessageBox::Ok);
    return false;
}

} // namespace lk
