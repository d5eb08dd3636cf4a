/*
 * Turns whole frames into a header plus body, and bodies plus headers back into frames. Decode
 * checks that the decoded header's size agrees with the frame's real length before copying
 * anything out. Encode reuses one growing buffer across calls. ReplyHeader derives the addressing
 * of an answer from its request.
 */
#include "common/Frame.h"

#include "messaging/ConsoleErrors.h"

namespace lk::tools {

// SetText is handed the raw pointer with no length, so the frame must be NUL-terminated at
// `length`, as the frame scanner provides.
std::optional<Frame> FrameDecoder::Decode(const char* frame, size_t length) {
    try {
        codec_.SetText(frame);
        codec_.DecodeHeader();
    } catch (const ConsoleError&) {
        return std::nullopt;
    }
    Frame f;
    f.header = codec_.Header();
    // header.data points into `frame` at the body. With a body of 10 bytes, bodyStart 40 and
    // length 54, size must be 54 - 40 + 5 = 19.
    const size_t bodyStart = size_t(f.header.data - frame);
    if (bodyStart + 4 > length || f.header.size != length - bodyStart + 5)
        return std::nullopt;
    // Cleared because it points into the caller's buffer, which the Frame does not keep.
    f.header.data = nullptr;
    f.bytes = QByteArray(frame, qsizetype(length));
    // The last four bytes are the terminator and are left out of body.
    f.body = f.bytes.mid(qsizetype(bodyStart), qsizetype(length - bodyStart - 4));
    return f;
}

QByteArray FrameEncoder::Encode(const TOIHeader& header, QByteArrayView body) {
    // Sized for the body plus the codec's reserve and one more byte; the buffer only grows, so
    // repeated calls with small bodies do not reallocate.
    const size_t capacity = size_t(body.size()) + MessageCodec::kEncodeReserve + 1;
    if (buffer_.size() < capacity)
        buffer_.resize(capacity);
    TOIHeader h = header;
    h.data = body.data();
    h.size = quint32(body.size());
    const size_t n = codec_.EncodeBinary(h, capacity, buffer_.data());
    return QByteArray(buffer_.data(), qsizetype(n));
}

// The reply keeps the request's msgid and sends it back to the request's source (sip, sobj),
// naming the answering peer as the new source.
TOIHeader ReplyHeader(const TOIHeader& request, quint32 type, quint32 sip, qint32 sobj) {
    TOIHeader h;
    h.version = 2;
    h.type = type;
    h.msgid = request.msgid;
    h.sip = sip;
    h.sobj = sobj;
    h.dip = request.sip;
    h.dobj = request.sobj;
    return h;
}

} // namespace lk::tools
