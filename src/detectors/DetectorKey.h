#pragma once
#include "messaging/Addresses.h"
#include "platform/WindowMessage.h"

#include <QtGlobal>

namespace lk {

// One detector wherever a table row is passed on: address in network byte order, object type
// (an object-type code) and platform (a platform code; only the low byte means anything).
struct DetectorKey {
    quint32 ip = 0;
    int objectType = 0;
    int platform = 0;
    friend bool operator==(const DetectorKey&, const DetectorKey&) = default;
};

// Window messages name a detector by host number.
inline WindowMessageKey ToMessageKey(const DetectorKey& key) {
    return {NetToHost(key.ip), key.objectType, key.platform};
}
inline DetectorKey FromMessageKey(const WindowMessageKey& key) {
    return {HostToNet(key.address), key.objectType, key.platform};
}

} // namespace lk
