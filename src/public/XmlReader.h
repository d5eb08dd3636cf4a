#pragma once
#include "public/XmlError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <exception>
#include <expat.h>
#include <functional>
#include <utility>

namespace lk {

struct XmlAttribute {
    QString name;
    QString value;
};
using XmlAttributes = QList<XmlAttribute>;

// Called for every element start with the element's name and its attributes in document order
// (valid during the call only). An exception thrown by the handler stops the parse and leaves
// the parse call.
using StartElementHandler =
    std::function<void(const QString& name, const XmlAttributes& attributes)>;

// The first attribute with this name, letter case ignored; nullptr when there is none.
const XmlAttribute* FindAttribute(const XmlAttributes& attributes, QStringView name);

// Stream reader over Expat that reports element starts. The encoding comes from the document:
// UTF-8 by default, UTF-16 by its byte-order mark, and the declared 8-bit encodings Expat knows
// plus GBK. Reading stops at the end of the input or at the first parse error; whatever the
// handler did with the elements before the error stands.
class XmlReader {
public:
    enum class Status { Ok, OpenFailed, ParseFailed };
    static constexpr qsizetype kDefaultBlockSize = 2047;

    // `blockSize` is the size of the pieces a file is read and fed in.
    explicit XmlReader(StartElementHandler handler = {}, qsizetype blockSize = kDefaultBlockSize);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    void SetHandler(StartElementHandler handler) { handler_ = std::move(handler); }
    // Forces the encoding of the documents parsed from now on, whatever their byte-order mark
    // or declaration say: "GBK" reads the console's 8-bit files that carry no declaration.
    // Empty (the default): the document tells.
    void SetEncoding(QByteArray name) { encoding_ = std::move(name); }
    qsizetype BlockSize() const { return blockSize_; }

    // Reads the file in binary mode, block by block. With `finalBlock` false the parser is never
    // told that the input has ended, so only errors inside the data are found and a document
    // that simply stops early passes.
    Status ParseFile(const QString& path, bool finalBlock = true);
    // One memory buffer as a whole document (or, with `finalBlock` false, as its beginning).
    Status ParseBuffer(QByteArrayView data, bool finalBlock = true);

    // Piecewise parsing of one document: Reset(), then Feed() the pieces in order, the last one
    // with `isFinal`. False once the document has a parse error (see Error()).
    void Reset();
    bool Feed(QByteArrayView piece, bool isFinal);

    // The last failure: file name and system text for OpenFailed; Expat's line, column, byte
    // offset and message for ParseFailed.
    const XmlError& Error() const { return error_; }

private:
    static void XMLCALL OnStartElement(void* self, const XML_Char* name, const XML_Char** atts);

    XML_Parser parser_;
    StartElementHandler handler_;
    QByteArray encoding_;
    qsizetype blockSize_;
    XmlAttributes attributes_; // reused from element to element
    std::exception_ptr handlerFailure_;
    XmlError error_;
};

} // namespace lk
