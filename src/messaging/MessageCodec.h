#pragma once
#include "messaging/TOIHeader.h"
#include "messaging/ValueSplitter.h"

#include <functional>
#include <vector>

namespace lk {

// Header decoder, frame encoder and the message map that routes a decoded message to the
// handler registered for its type.
class MessageCodec : public ValueSplitter {
public:
    using Handler = std::function<int(const TOIHeader*, int)>;
    struct HandlerEntry {
        quint32 type;
        Handler handler;
    };

    static constexpr size_t kHeaderBytes = 256; // "data:" must start before this offset
    static constexpr size_t kEncodeReserve = 150;
    static constexpr size_t kSmallValueBytes = 2048;
    static constexpr size_t kLargeValueBytes = 60000;

    explicit MessageCodec(bool large = false);

    // Finds the first "data:" and keeps a copy of the header before it. Throws "解码头部错误"
    // when there is none or when it starts 256 or more bytes into the text.
    void SetText(const char* text) override;
    using ValueSplitter::SetText;
    // Fills Header() from the first eight header lines, taken by position.
    void DecodeHeader();
    const TOIHeader& Header() const { return header_; }

    // Writes the frame for a NUL-terminated text body (header.data, may be null) into `out`,
    // NUL-terminated; returns its length. Needs body length + 150 < capacity.
    size_t EncodeText(const TOIHeader& header, size_t capacity, char* out);
    // Writes the frame for header.size body bytes at header.data; returns the frame length
    // (not NUL-terminated). Needs header.size + 150 < capacity.
    size_t EncodeBinary(const TOIHeader& header, size_t capacity, char* out);

    // Throws "register fail, reduplicate message" for a type already in the map.
    void RegisterHandler(const HandlerEntry& entry);
    bool HasHandlers() const { return mapFilled_; }
    void SetDefaultHandler(Handler handler) { defaultHandler_ = std::move(handler); }
    // Calls the first handler registered for the header's type, else the default handler.
    // The handler gets its own copy of the header, so a nested decode cannot change it.
    int Dispatch();

    quint32 StampTime();
    quint32 LastActivity() const { return lastActivity_; }
    void MarkReplied() { replied_ = true; }
    bool Replied() const { return replied_; }
    size_t ValueBytes() const { return valueBytes_; }

private:
    size_t EncodeHeader(const TOIHeader& header, quint32 bodyLength, char* out);

    Handler defaultHandler_;
    TOIHeader header_;
    std::vector<HandlerEntry> map_;
    std::array<std::string, 9> values_;
    size_t valueBytes_;
    quint32 lastActivity_ = 0;
    bool replied_ = false;
    size_t dataPos_ = 0;
    bool mapFilled_ = false;
    const char* fullText_ = nullptr;
    char headerCopy_[kHeaderBytes] = {};
};

} // namespace lk
