#pragma once
#include "messaging/MessageCodec.h"
#include "messaging/TOIHeader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace lk::tools {

// One received frame: its header, the frame bytes as they came (for relaying unchanged) and
// its body without the terminator (may hold any bytes).
struct Frame {
    TOIHeader header; // header.data is not kept: use body
    QByteArray bytes;
    QByteArray body;
};

// Decodes complete frames as found by the frame scanner; nothing for a frame whose header cannot be
// decoded or whose size disagrees with its length.
class FrameDecoder {
public:
    std::optional<Frame> Decode(const char* frame, size_t length);

private:
    MessageCodec codec_{false};
};

// Encodes frames with the messaging core's encoder; bodies may hold any bytes.
class FrameEncoder {
public:
    QByteArray Encode(const TOIHeader& header, QByteArrayView body);

private:
    MessageCodec codec_{false};
    std::vector<char> buffer_;
};

// The header of a reply to `request` from the peer (address, object type) that answers it.
TOIHeader ReplyHeader(const TOIHeader& request, quint32 type, quint32 sip, qint32 sobj);

} // namespace lk::tools
