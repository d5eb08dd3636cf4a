#pragma once
#include "public/DomParser.h"

#include <QString>
#include <stdexcept>

namespace lk {

// A value of the accounts file that breaks its form; the text is shown to the operator.
class AuditValueError : public std::runtime_error {
public:
    explicit AuditValueError(QString text)
        : std::runtime_error(text.toStdString()), text_(std::move(text)) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// Attribute values of the accounts file:
//  integer: absent or "0" gives 0; otherwise the leading decimal digits, and a result that is
//           not positive raises "Int类型转换错误域<name>，值<value>";
//  boolean: absent gives false; "true"/"false" in any letter case; anything else raises
//           "Boolean类型转换错误:域<name>，值<value>";
//  text:    absent gives an empty text.
qint32 ReadIntAttribute(const DomNode& node, const QString& name);
bool ReadBoolAttribute(const DomNode& node, const QString& name);
QString ReadTextAttribute(const DomNode& node, const QString& name);

} // namespace lk
