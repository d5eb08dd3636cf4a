/*
 * Parses the header lines of a received frame, builds outgoing frames, and routes decoded messages
 * to handlers by type. SetText must run before DecodeHeader. SetText keeps only a view of the
 * caller's text, so `header_.data` points into that buffer and stays valid only while the buffer
 * does. Encoding resets the replied flag, which MarkReplied sets again.
 */
#include "messaging/MessageCodec.h"

#include "messaging/ConsoleErrors.h"
#include "messaging/MessageCatalog.h"
#include "platform/TickCount.h"

#include <cstdio>
#include <cstring>

namespace lk {

namespace {
QString ProtocolError(quint32 code) {
    return MessageCatalog::Text(MessageCatalog::ProtocolErrorTexts, code);
}
} // namespace

MessageCodec::MessageCodec(bool large)
    : defaultHandler_([](const TOIHeader*, int) { return 0; }),
      valueBytes_(large ? kLargeValueBytes : kSmallValueBytes) {
    for (auto& v : values_)
        v.reserve(64);
}

void MessageCodec::SetText(const char* text) {
    const char* data = text ? std::strstr(text, "data:") : nullptr;
    // Rejecting offsets of 256 or more means the copy plus its terminating NUL always fits in the
    // 256-byte headerCopy_.
    if (!data || size_t(data - text) >= kHeaderBytes)
        throw MessageError(MessageCatalog::Message(37)); // "解码头部错误"
    dataPos_ = size_t(data - text);
    std::memcpy(headerCopy_, text, dataPos_);
    headerCopy_[dataPos_] = '\0';
    fullText_ = text;
    // Splitting the copy rather than the full text means header parsing stops where "data:" begins
    // and never reads body bytes.
    ValueSplitter::SetText(std::string_view(headerCopy_, dataPos_));
}

void MessageCodec::DecodeHeader() {
    // SplitValues leaves any slot without a line untouched, so clearing the slots keeps a short
    // header from reusing the previous message's values.
    for (int i = 0; i < 8; ++i)
        values_[size_t(i)].clear();
    SplitValues(values_, 8, valueBytes_);
    header_.version = ToNumber(values_[0]);
    header_.type = ToNumber(values_[1]);
    header_.msgid = ToNumber(values_[2]);
    header_.sip = ToNumber(values_[3]);
    header_.sobj = ToSigned(values_[4]);
    header_.dip = ToNumber(values_[5]);
    header_.dobj = ToSigned(values_[6]);
    header_.size = ToNumber(values_[7]);
    // The +5 skips the five bytes of "data:", so `data` points at the first body byte.
    header_.data = fullText_ ? fullText_ + dataPos_ + 5 : nullptr;
}

// The size field counts everything after its own line: "data:" (5) + body + "\r\n\r\n" (4). For
// example, a 3-byte body gives size:12.
size_t MessageCodec::EncodeHeader(const TOIHeader& h, quint32 bodyLength, char* out) {
    // The longest header (ten-digit numbers everywhere) is 116 bytes; callers reserve 150.
    const int n =
        std::snprintf(out, kEncodeReserve,
                      "version:%u\r\ntype:%u\r\nmsgid:%u\r\nsip:%u\r\nsobj:%d\r\n"
                      "dip:%u\r\ndobj:%d\r\nsize:%u\r\ndata:",
                      h.version, h.type, h.msgid, h.sip, h.sobj, h.dip, h.dobj, bodyLength + 9u);
    return size_t(n);
}

size_t MessageCodec::EncodeText(const TOIHeader& header, size_t capacity, char* out) {
    const size_t bodyLength = header.data ? std::strlen(header.data) : 0;
    // The 150-byte reserve covers the longest header plus the trailer and the NUL. With a capacity
    // of 200, a 49-byte body passes (199 < 200) and a 50-byte body throws.
    if (bodyLength + kEncodeReserve >= capacity)
        throw MessageError(ProtocolError(6)); // "encode buffer too small"
    size_t n = EncodeHeader(header, quint32(bodyLength), out);
    std::memcpy(out + n, header.data ? header.data : "", bodyLength);
    n += bodyLength;
    std::memcpy(out + n, "\r\n\r\n", 5); // with the closing NUL
    replied_ = false;
    return n + 4;
}

// The size check uses header.size even when data is null; in that case the body is empty and the
// size field is written as 9.
size_t MessageCodec::EncodeBinary(const TOIHeader& header, size_t capacity, char* out) {
    if (size_t(header.size) + kEncodeReserve >= capacity)
        throw MessageError(ProtocolError(6));
    const size_t bodyLength = header.data ? header.size : 0;
    size_t n = EncodeHeader(header, quint32(bodyLength), out);
    if (bodyLength)
        std::memcpy(out + n, header.data, bodyLength);
    n += bodyLength;
    std::memcpy(out + n, "\r\n\r\n", 4);
    replied_ = false;
    return n + 4;
}

void MessageCodec::RegisterHandler(const HandlerEntry& entry) {
    // Duplicates are refused, so each type has at most one entry and Dispatch's first match is the
    // only match.
    for (const auto& e : map_)
        if (e.type == entry.type)
            throw MessageError(ProtocolError(1)); // "register fail, reduplicate message"
    map_.push_back(entry);
    mapFilled_ = true;
}

int MessageCodec::Dispatch() {
    const TOIHeader header = header_;
    for (const auto& e : map_)
        if (e.type == header.type)
            return e.handler(&header, 0);
    // This returns 0 when the default handler has been replaced by an empty function.
    return defaultHandler_ ? defaultHandler_(&header, 0) : 0;
}

quint32 MessageCodec::StampTime() {
    lastActivity_ = TickCount();
    return lastActivity_;
}

} // namespace lk
