#pragma once
#include <QtGlobal>

namespace lk {

// The decoded (or to be encoded) message header. `data` points at the first body byte.
// When encoding a byte body, `size` holds the body length; for text bodies it is ignored.
struct TOIHeader {
    quint32 version = 2;
    quint32 type = 0;
    quint32 msgid = 0;
    quint32 sip = 0; // host number: first octet most significant
    qint32 sobj = 0;
    quint32 dip = 0;
    qint32 dobj = 0;
    quint32 size = 0;
    const char* data = nullptr;
};

} // namespace lk
