#pragma once
#include <QByteArray>

namespace lk {

// The body of the start message (15728641 to the host channel) for a detector: the program
// path on a Unix host, the service name on a Windows host, empty when the platform and object
// type have no start target. Platform 1 counts as both; the Windows rule wins.
QByteArray StartTarget(int platform, int objectType);

} // namespace lk
