#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lk {

// The console's 8-bit text is GBK (the Chinese code page). These are the one place where
// program text (QString) crosses into GBK bytes and back. Characters GBK cannot hold become
// the converter's substitute; malformed bytes decode to U+FFFD. Safe to call from any thread.
QByteArray ToGbk(const QString& text);
QString FromGbk(QByteArrayView bytes);

// The length of the longest prefix of GBK `bytes` that is at most `maxBytes` long and does not
// end in the middle of a double-byte character.
qsizetype GbkPrefixLength(QByteArrayView bytes, qsizetype maxBytes);

// GBK `bytes` as UTF-8; plain ASCII is both and is returned as it is.
QByteArray GbkToUtf8(const QByteArray& bytes);

// `text` as GBK, cut to at most `maxBytes` bytes without splitting a double-byte character.
QByteArray ToGbkBounded(const QString& text, qsizetype maxBytes);

} // namespace lk
