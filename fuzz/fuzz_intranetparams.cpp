// Feeds arbitrary bytes to the intranet detector's parameter reader as a detector's reply,
// writes what was read and reads that text again: it must load without a syntax error.
#include "detectors/params/IntranetParameters.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lk::IntranetParameters p;
    lk::LoadIntranetParameters(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                               p);
    const QByteArray text = lk::WriteIntranetParameters(p);
    lk::IntranetParameters again;
    if (!lk::LoadIntranetParameters(text, again))
        std::abort();
    for (const lk::IntranetNetwork& n : p.watched) {
        lk::CheckNetwork(p.watched, -1, n);
        lk::FirstUncontained(p.watched, p.inside);
    }
    return 0;
}
