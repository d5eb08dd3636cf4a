// The ping tool's reader of ping's output, fed in two pieces, and its target check: a target it
// takes never reaches ping as an option.
#include "netecho/PingCommand.h"
#include "netecho/PingOutput.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte picks the split point. With 10 bytes and data[0] = 27, cut is 27 % 11 = 5, so
    // the parser gets bytes 0–4 and then bytes 5–9.
    const qsizetype cut = size ? data[0] % (size + 1) : 0;
    netecho::PingOutputParser parser;
    netecho::PingTally tally;
    QList<netecho::PingEvent> events = parser.Feed(bytes.first(cut));
    events += parser.Feed(bytes.sliced(cut));
    events += parser.Finish();
    for (const netecho::PingEvent& e : events) {
        if (e.text.size() > netecho::PingOutputParser::kMaxLine)
            std::abort();
        tally.Add(e);
    }
    (void)tally.Summary().Text();

    // The target check sees at most the first 300 bytes, decoded as UTF-8.
    const auto checked =
        netecho::PingTarget::Check(QString::fromUtf8(bytes.first(qMin<qsizetype>(size, 300))));
    if (const auto* target = std::get_if<netecho::PingTarget>(&checked)) {
        if (target->hostName.startsWith(QLatin1Char('-')))
            std::abort();
        if (target->address) {
            const QStringList args = netecho::PingArguments(*target->address, {});
            // The last argument is the address handed to ping. It must not look like an option,
            // and "--" must come right before it.
            if (args.last().startsWith(QLatin1Char('-')) || args.at(args.size() - 2) != "--")
                std::abort();
        }
    }
    return 0;
}
