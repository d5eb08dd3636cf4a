#pragma once
#include <QByteArrayView>
#include <QString>

namespace sv {

// The classic dump: per 16 bytes the offset (8 hex digits), the bytes in hex in two groups of
// eight, and the printable ASCII characters between bars ("." for the others). Lines end in
// "\n"; nothing for no bytes.
QString HexDump(QByteArrayView bytes);

// The bytes as GBK text for reading: CR LF and lone CR become line ends, tabs stay, other
// control characters show as "·".
QString ReadableText(QByteArrayView bytes);

} // namespace sv
