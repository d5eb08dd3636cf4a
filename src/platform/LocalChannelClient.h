#pragma once
#include <QByteArray>
#include <QString>

namespace lk {

// The sending side of the installation's local socket: a second start of the console and
// the tools that hand copy-data records to the running console. Blocking, for short-lived
// callers only.
class LocalChannelClient {
public:
    // Connects (retrying until the limit, as the running console may still be setting up
    // its socket), writes the frame and disconnects. False when nobody listens in time or
    // the write fails.
    static bool Send(const QString& serverName, const QByteArray& frame, int timeoutMs = 3000);
    // A copy-data record of `kind` (0..3); false also for a kind out of range.
    static bool SendCopyData(const QString& serverName, int kind, const QByteArray& bytes,
                             int timeoutMs = 3000);
};

} // namespace lk
