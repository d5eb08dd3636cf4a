#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace lk {

// Names in the console's XML files and settings are compared without regard to letter case.
bool SameText(QStringView a, QStringView b);
// At most `maxChars` characters of `text`, never half a surrogate pair.
QString LeftWholeChars(const QString& text, qsizetype maxChars);
// ASCII letters only; other bytes (GBK included) must match exactly.
bool SameText(QByteArrayView a, QByteArrayView b);

// The leading decimal integer of a text: leading white space, one optional sign, then digits up
// to the first non-digit, accumulated modulo 2^32 ('-' negates). No digits gives 0.
quint32 LeadingUInt32(QStringView text);
quint32 LeadingUInt32(QByteArrayView text);
inline qint32 LeadingInt32(QStringView text) {
    return qint32(LeadingUInt32(text));
}
inline qint32 LeadingInt32(QByteArrayView text) {
    return qint32(LeadingUInt32(text));
}

} // namespace lk
