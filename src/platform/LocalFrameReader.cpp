/*
 * Accumulates a connection's bytes and cuts frames from the front of the buffer; Next returns
 * nothing until a whole frame is present. Any bad length, operation or body calls Fail, which
 * discards the buffer and sets broken_ for good.
 */
#include "platform/LocalFrameReader.h"

#include <QtEndian>

namespace lk {

void LocalFrameReader::Append(QByteArrayView bytes) {
    if (!broken_)
        buffer_.append(bytes.data(), bytes.size());
}

std::optional<LocalFrame> LocalFrameReader::Fail() {
    broken_ = true;
    buffer_.clear();
    return std::nullopt;
}

std::optional<LocalFrame> LocalFrameReader::Next() {
    if (broken_ || buffer_.size() < LocalFrame::kHeaderSize)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    // Checked before the body arrives, so an oversized announced length is rejected at once, not
    // buffered up to.
    if (length < 1 || length > quint32(LocalFrame::kMaxBody))
        return Fail();
    const qsizetype total = LocalFrame::kHeaderSize + qsizetype(length);
    if (buffer_.size() < total)
        return std::nullopt;

    const char* body = buffer_.constData() + LocalFrame::kHeaderSize;
    LocalFrame frame;
    switch (quint8(body[0])) {
    case quint8(LocalFrame::Op::Raise):
        if (length != 1)
            return Fail();
        frame.op = LocalFrame::Op::Raise;
        break;
    case quint8(LocalFrame::Op::CopyData): {
        if (length < 5)
            return Fail();
        const quint32 kind = qFromBigEndian<quint32>(body + 1);
        if (kind > quint32(LocalFrame::kMaxKind))
            return Fail();
        frame.op = LocalFrame::Op::CopyData;
        frame.kind = int(kind);
        frame.bytes = QByteArray(body + 5, qsizetype(length) - 5);
        break;
    }
    default:
        return Fail();
    }
    // Only a decoded frame is removed, so the caller loops on Next to drain several frames from
    // one read.
    buffer_.remove(0, total);
    return frame;
}

} // namespace lk
