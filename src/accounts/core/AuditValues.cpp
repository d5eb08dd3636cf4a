/*
 * Converts attribute texts of the accounts file into integers, booleans and texts, raising
 * AuditValueError with the field name and value when one breaks its form.
 */
#include "accounts/core/AuditValues.h"

#include "public/TextUtil.h"

namespace lk {

qint32 ReadIntAttribute(const DomNode& node, const QString& name) {
    const std::optional<QString> value = node.Attribute(name);
    // Zero is accepted only when spelled exactly "0". For example, "00" gives leading digits 0,
    // which is not positive and raises.
    if (!value || *value == u"0")
        return 0;
    const qint32 number = LeadingInt32(*value);
    if (number <= 0)
        throw AuditValueError(QStringLiteral("Int类型转换错误") + QStringLiteral("域") + name +
                              QStringLiteral("，值") + *value);
    return number;
}

bool ReadBoolAttribute(const DomNode& node, const QString& name) {
    const std::optional<QString> value = node.Attribute(name);
    if (!value)
        return false;
    if (SameText(*value, u"true"))
        return true;
    if (SameText(*value, u"false"))
        return false;
    throw AuditValueError(QStringLiteral("Boolean类型转换错误:") + QStringLiteral("域") + name +
                          QStringLiteral("，值") + *value);
}

QString ReadTextAttribute(const DomNode& node, const QString& name) {
    return node.Attribute(name).value_or(QString());
}

} // namespace lk
