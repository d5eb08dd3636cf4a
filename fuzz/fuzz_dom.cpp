// Parses arbitrary bytes as a document with the DOM wrapper, walks what it built and saves it.
#include "public/DomParser.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>

namespace {
// Storing the total here keeps the walk from being optimised away.
volatile size_t g_sink;

void Walk(const lk::DomNode& node, int depth, size_t& touched) {
    // The depth limit of 64 bounds the recursion on deeply nested documents; anything deeper is
    // not visited.
    if (depth > 64)
        return;
    touched += size_t(node.Name().size());
    if (const auto v = node.Attribute("name"))
        touched += size_t(v->size());
    for (const lk::DomNode& child : node.ChildElements())
        Walk(child, depth + 1, touched);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lk::DomParser dom;
    // The parser is initialised once per process through this static, and the parser and directory
    // are shared by every input.
    static const bool ready = (dom.Initialize(), true);
    static QTemporaryDir dir;
    (void)ready;
    dom.SetBuffer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        // A document that fails to parse ends the input; a failed save below is ignored.
        dom.Parse();
    } catch (const lk::XmlError&) {
        return 0;
    }
    size_t touched = 0;
    Walk(dom.Root(), 0, touched);
    try {
        // Each input overwrites the same output file.
        dom.Save(dir.filePath("out.xml"));
    } catch (const lk::XmlError&) {
    }
    g_sink = touched;
    return 0;
}
