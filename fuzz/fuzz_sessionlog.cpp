// The session viewer's reader over arbitrary files: whatever it returns lies inside the file,
// and a read from the end of the header on finds what the whole read found.
#include "sv/SessionLogReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    const sv::SessionLogRead read = sv::SessionLogReader::Parse(file);
    (void)read.Problem(file.size());
    qint64 previous = -1;
    for (const sv::SessionRecord& r : read.records) {
        if (r.offset <= previous || r.offset < read.headerEnd || r.offset >= file.size())
            std::abort();
        previous = r.offset;
    }
    if (read.recordsEnd > file.size() || (read.headerEnd >= 0 && read.recordsEnd < read.headerEnd))
        std::abort();
    if (read.headerEnd >= 0 && read.complete && read.errorOffset < 0) {
        const sv::SessionLogRead rest = sv::SessionLogReader::ParseFrom(
            file.first(read.headerEnd), file.sliced(read.headerEnd), read.headerEnd);
        if (rest.records.size() != read.records.size() || rest.recordsEnd != read.recordsEnd)
            std::abort();
    }
    (void)sv::UnescapeStoredRecord(QString::fromUtf8(file));
    return 0;
}
