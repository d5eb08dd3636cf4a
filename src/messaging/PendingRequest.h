#pragma once
#include <QtGlobal>

namespace lk {

// What the last request sent is waiting for; replies 6 and 5 are matched against it.
struct PendingRequest {
    enum Kind {
        None = 0,
        Registration = 1,
        FileAnnounce = 2,
        FileBlocks = 3,
        Parameters = 4,
        SessionRecording = 6,
        SessionClearing = 7,
    };
    quint32 msgid = 0;
    Kind kind = None;
};

} // namespace lk
