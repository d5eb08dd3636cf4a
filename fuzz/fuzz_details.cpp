// The details page of an alert body: the dumps of its payload and the produced page.
#include "alerts/AlertRecord.h"
#include "alerts/DetailPage.h"
#include "public/Base64.h"

#include <cstdint>

using namespace lk;

namespace {

// No markup of the payload survives into the page: every "<" it holds is escaped somewhere.
void CheckDump(const QByteArray& payload) {
    // The payload is dumped twice, once in the full form and once in the brief form.
    const QString full = RawDump(Base64Encode(payload), true);
    const QString brief = RawDump(Base64Encode(payload), false);
    // This strips the 5 characters of the opening tag and the 11 of both tags; for example,
    // "<DIV>ab</DIV>" has size 13 and gives mid(5, 2) = "ab".
    const QString body = full.mid(5, full.size() - 11);
    // The brief dump may run at most 64 characters longer than the full dump.
    if (!full.startsWith(u"<DIV>") || !full.endsWith(u"</DIV>") || body.contains(u'"') ||
        body.contains(u'\'') || brief.size() > full.size() + 64)
        __builtin_trap();
    qsizetype tags = 0;
    // Every "<" inside the body must begin a "<BR>" tag, and these tags are counted.
    for (qsizetype at = body.indexOf(u'<'); at >= 0; at = body.indexOf(u'<', at + 1)) {
        if (!QStringView(body).mid(at).startsWith(u"<BR>"))
            __builtin_trap();
        ++tags;
    }
    const qsizetype zero = payload.indexOf('\0');
    const qsizetype n = zero < 0 ? payload.size() : zero;
    // There must be one break for each started group of 8 payload bytes before the first NUL: 17
    // bytes give (17+7)/8 = 3, and a NUL at index 0 gives 0.
    if (tags != (n + 7) / 8)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // An even first byte checks the raw dump; an odd one builds a whole details page.
    if (data[0] % 2 == 0) {
        CheckDump(input);
        return 0;
    }
    static AlertDecoder decoder;
    try {
        const DetailRecord record = DetailRecord::From(decoder.DecodeAlert(input));
        // Bit 1 of the first byte sets the page state's second flag, and hosts are shown as plain
        // decimal numbers.
        const QString page = DetailPage(record, AlertOrigin{record.numbers.SrcIP, 1},
                                        DetailPageState{true, bool(data[0] & 2)},
                                        [](quint32 host) { return QString::number(host); })
                                 .Produce();
        // No "<#" or "<script>" may reach the produced page; exceptions from decoding count as
        // handled inputs.
        if (page.contains(u"<#") || page.contains(u"<script>"))
            __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
