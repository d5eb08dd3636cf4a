#pragma once
#include "platform/LocalFrame.h"

#include <QByteArray>
#include <optional>

namespace lk {

// Cuts LocalFrames out of the bytes read from one connection. A length outside the limits,
// an unknown operation or a malformed body breaks the reader for good: the connection is
// not to be trusted any more and should be dropped.
class LocalFrameReader {
public:
    void Append(QByteArrayView bytes);
    // The next complete frame; nothing while incomplete or once broken.
    std::optional<LocalFrame> Next();
    bool Broken() const { return broken_; }

private:
    std::optional<LocalFrame> Fail();

    QByteArray buffer_;
    bool broken_ = false;
};

} // namespace lk
