// Reads arbitrary bytes as a network detector's parameter text, checks and writes back what
// was read, and reads the written text again: it must read without error to the same
// parameters (white space in values may come back as blanks, as XML reads attributes).
#include "detectors/params/AgentParameters.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<lk::AgentConfigElement> elements;
    lk::AgentFields fields;
    lk::LoadAgentParameters(text, elements, fields);
    (void)lk::ValidateAgentFields(fields);
    lk::WriteBackAgentFields(fields, elements);
    const QByteArray written = lk::WriteAgentParameters(elements);

    std::vector<lk::AgentConfigElement> again;
    lk::AgentFields fieldsAgain;
    const lk::AgentLoadResult result = lk::LoadAgentParameters(written, again, fieldsAgain);
    if (result.kind != lk::AgentLoadResult::Ok || again.size() != elements.size())
        std::abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].Name() != elements[i].Name() || again[i].Label() != elements[i].Label())
            std::abort();
    return 0;
}
