/*
 * Holds helpers shared by every rule file reader and writer: collecting a rule element's
 * attributes by name, formatting an attribute, encoding text as UTF-16LE file bytes with a
 * byte-order mark, and replacing a file in one commit through QSaveFile.
 */
#include "rules/files/RuleFileText.h"

#include "public/TextUtil.h"

#include <QSaveFile>
#include <QtEndian>

namespace lk::rulefile {

RuleAttributes ReadRuleAttributes(const XmlAttributes& attributes) {
    RuleAttributes rule;
    // Unknown attributes are ignored, and a repeated attribute overwrites the earlier value.
    for (const XmlAttribute& a : attributes) {
        if (SameText(a.name, u"id"))
            rule.id = a.value;
        else if (SameText(a.name, u"group"))
            rule.group = a.value;
        else if (SameText(a.name, u"action"))
            rule.action = a.value;
        else if (SameText(a.name, u"active"))
            rule.active = a.value;
        else if (SameText(a.name, u"text"))
            rule.text = a.value;
        else if (SameText(a.name, u"msg"))
            rule.msg = a.value;
    }
    return rule;
}

QString Attribute(QStringView name, const QString& value) {
    return QLatin1Char(' ') + name.toString() + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QByteArray Attribute(const char* name, const QByteArray& value) {
    return QByteArray(" ") + name + "=\"" + value + '"';
}

QString LeftChars(const QString& text, qsizetype maxChars) {
    return LeftWholeChars(text, maxChars);
}

QString Utf16Declaration() {
    return QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n");
}

QByteArray Utf16FileBytes(const QString& text) {
    QByteArray bytes;
    // Two bytes of mark plus two per UTF-16 unit, so "<a/>" becomes 10 bytes.
    bytes.resize(2 + text.size() * 2);
    char* out = bytes.data();
    out[0] = char(0xFF);
    out[1] = char(0xFE);
    // Writes each unit little-endian regardless of host byte order.
    qToLittleEndian<quint16>(text.utf16(), text.size(), out + 2);
    return bytes;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Cancelling prevents the partial temporary file from being committed over the existing
        // file.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace lk::rulefile
