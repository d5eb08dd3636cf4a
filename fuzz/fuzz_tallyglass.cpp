// The log analysis program's command line: one argument per input line. Whatever it reads
// back must be what it names: addresses and blocks written and read again stay the same
// range, dates the same date, and a filter it accepts never runs from after to.
#include "tallyglass/AddressRange.h"
#include "tallyglass/CommandLine.h"

#include <QStringList>
#include <cstdint>

using namespace tallyglass;

namespace {

void CheckRange(const QString& text) {
    const std::optional<AddressRange> range = AddressRange::Parse(text);
    if (!range)
        return;
    if (range->first > range->last || AddressRange::Parse(range->Text()) != range)
        __builtin_trap();
}

void CheckDate(const QString& text) {
    const std::optional<QDateTime> when = ParseDateTime(text);
    if (when && DateTimeText(*when) != text)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList args = input.split(u'\n');
    for (const QString& arg : args) {
        CheckRange(arg);
        CheckDate(arg);
    }
    const CommandLine::Outcome outcome = CommandLine::Parse(args);
    if (outcome.commandLine) {
        const AlertFilter& f = outcome.commandLine->filter;
        if (f.from && f.to && *f.from > *f.to)
            __builtin_trap();
        if (!outcome.error.isEmpty())
            __builtin_trap();
    } else if (outcome.error.isEmpty()) {
        __builtin_trap();
    }
    // What is left for the program is a part of what was given, in its order.
    const QStringList kept = CommandLine::WithoutToolkitOptions(args);
    qsizetype at = 0;
    for (const QString& arg : kept) {
        while (at < args.size() && args.at(at) != arg)
            ++at;
        if (at++ >= args.size())
            __builtin_trap();
    }
    return 0;
}
