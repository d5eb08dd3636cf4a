// Alert bodies of both detector kinds, and the event-filter file reader.
#include "alerts/AlertRecord.h"
#include "alerts/EventFilter.h"
#include "messaging/MessageTypes.h"

#include <cstdint>

using namespace lk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
    case 1: {
        static AlertDecoder decoder;
        try {
            const bool intranet = data[0] % 3 == 1;
            const AlertRecord& r =
                intranet ? decoder.DecodeIntranetAlert(input) : decoder.DecodeAlert(input);
            const size_t limit = size_t(intranet ? Body::IntranetAlert.limit : Body::Alert.limit);
            if (r.Msg.size() >= limit || r.RawInfo.size() >= limit || r.SrcMac.size() >= limit)
                __builtin_trap();
            const AlertRow row = MakeDrawData(r, AlertOrigin{r.DestIP, 1});
            if (DottedNet(row.SrcIP).size() > 15 || DottedNet(row.DestIP).size() > 15 ||
                AlertTimeText(row.LogDate).isEmpty())
                __builtin_trap();
            // The stored form of a record reads back to the same fields.
            AlertDecoder again;
            const AlertRecord& back = again.DecodeAlert(NetworkAlertBody(r));
            if (back.RuleID != r.RuleID || back.SrcIP != r.SrcIP || back.Groups != r.Groups)
                __builtin_trap();
        } catch (const std::exception&) {
        }
        break;
    }
    default: {
        EventFilterList list;
        EventFilterFile::Read(input, list);
        // What is written reads back as the same rules (names may lose white space to the
        // attribute normalisation of XML, so only the keys are compared).
        EventFilterList back;
        if (!EventFilterFile::Read(EventFilterFile::Bytes(list), back) ||
            back.Count() != list.Count())
            __builtin_trap();
        for (int i = 0; i < list.Count(); ++i) {
            const EventFilterRule& a = list.Rules()[i];
            const EventFilterRule& b = back.Rules()[i];
            if (a.RuleID != b.RuleID || a.source != b.source || a.destination != b.destination)
                __builtin_trap();
        }
        break;
    }
    }
    return 0;
}
