/*
 * Builds frames in the wire format: a big-endian length, one operation byte and, for copy-data, a
 * big-endian kind and then the bytes. For example, kind 2 with 3 bytes gives length 8 and 12 bytes
 * in all.
 */
#include "platform/LocalFrame.h"

#include <QtEndian>

namespace lk {

namespace {
void AppendU32(QByteArray& out, quint32 value) {
    char raw[4];
    qToBigEndian(value, raw);
    out.append(raw, 4);
}
} // namespace

QByteArray LocalFrame::EncodeRaise() {
    QByteArray out;
    AppendU32(out, 1);
    out.append(char(Op::Raise));
    return out;
}

QByteArray LocalFrame::EncodeCopyData(int kind, QByteArrayView bytes) {
    if (kind < 0 || kind > kMaxKind || bytes.size() > kMaxBody - 5)
        return {};
    QByteArray out;
    out.reserve(kHeaderSize + 5 + bytes.size());
    AppendU32(out, quint32(5 + bytes.size()));
    out.append(char(Op::CopyData));
    AppendU32(out, quint32(kind));
    out.append(bytes.data(), bytes.size());
    return out;
}

} // namespace lk
