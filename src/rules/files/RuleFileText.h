#pragma once
#include "public/XmlReader.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace lk::rulefile {

// Pieces shared by the rule file readers and writers.

// The attributes of one <rule> element by name (case-insensitive), as their texts; a missing
// attribute stays empty. Each file reads the numbers and texts its own way from them.
struct RuleAttributes {
    QString id, group, action, active, text, msg;
};
RuleAttributes ReadRuleAttributes(const XmlAttributes& attributes);

// " name=\"value\"": one attribute as every rule file writes it.
QString Attribute(QStringView name, const QString& value);
QByteArray Attribute(const char* name, const QByteArray& value);

// The first `maxChars` UTF-16 units of `text`, never ending between the halves of a surrogate
// pair.
QString LeftChars(const QString& text, qsizetype maxChars);

// A value that is written as one blank when it is empty.
inline QString BlankIfEmpty(const QString& value) {
    return value.isEmpty() ? QStringLiteral(" ") : value;
}
inline QByteArray BlankIfEmpty(const QByteArray& value) {
    return value.isEmpty() ? QByteArray(" ") : value;
}

// The declaration line of the console's UTF-16 XML files.
QString Utf16Declaration();
// `text` as UTF-16 little-endian bytes after the byte-order mark FF FE.
QByteArray Utf16FileBytes(const QString& text);

// Writes `bytes` to `path` through a temporary file renamed over the old one. False when the
// file cannot be created or written.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace lk::rulefile
