/*
 * Wraps one Expat parser that is reset before each document and fed memory or file data in
 * int-sized pieces. Each element start is turned into a name and an attribute list for the
 * handler, and the place of a parse error is recorded. An exception from the handler is parked
 * inside the callback and rethrown by Feed once Expat has returned.
 */
#include "public/XmlReader.h"

#include "public/ExpatGbk.h"
#include "public/TextUtil.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

namespace lk {

const XmlAttribute* FindAttribute(const XmlAttributes& attributes, QStringView name) {
    for (const XmlAttribute& a : attributes) {
        if (SameText(a.name, name))
            return &a;
    }
    return nullptr;
}

XmlReader::XmlReader(StartElementHandler handler, qsizetype blockSize)
    : parser_(XML_ParserCreate(nullptr)), handler_(std::move(handler)),
      blockSize_(std::clamp<qsizetype>(blockSize, 1, INT_MAX)) {
    if (!parser_)
        throw std::bad_alloc();
    Reset();
}

XmlReader::~XmlReader() {
    XML_ParserFree(parser_);
}

void XmlReader::Reset() {
    // Expat's reset drops the handlers and user data, so they are installed again below. A forced
    // encoding overrides whatever the document declares.
    XML_ParserReset(parser_, encoding_.isEmpty() ? nullptr : encoding_.constData());
    XML_SetUserData(parser_, this);
    XML_SetStartElementHandler(parser_, &XmlReader::OnStartElement);
    InstallGbkEncoding(parser_);
    handlerFailure_ = nullptr;
    error_ = XmlError();
}

void XMLCALL XmlReader::OnStartElement(void* self, const XML_Char* name, const XML_Char** atts) {
    auto* xml = static_cast<XmlReader*>(self);
    if (!xml->handler_)
        return;
    try {
        xml->attributes_.clear();
        // Expat passes the attributes as a null-terminated array of name and value pairs.
        for (const XML_Char** a = atts; a[0]; a += 2)
            xml->attributes_.append({QString::fromUtf8(a[0]), QString::fromUtf8(a[1])});
        xml->handler_(QString::fromUtf8(name), xml->attributes_);
    } catch (...) {
        // Exceptions must not unwind through Expat: park it and stop the parser.
        xml->handlerFailure_ = std::current_exception();
        // Stopping without resume makes the running XML_Parse return an error. Feed rethrows the
        // parked exception before it looks at that status.
        XML_StopParser(xml->parser_, XML_FALSE);
    }
}

bool XmlReader::Feed(QByteArrayView piece, bool isFinal) {
    do {
        // Expat takes int lengths; larger pieces go in parts.
        const int length = int(std::min<qsizetype>(piece.size(), INT_MAX));
        // A 3,000,000,000-byte piece goes in as 2,147,483,647 bytes not marked final, then
        // 852,516,353 bytes with isFinal. An empty piece still makes one call, which is how an
        // empty final feed tells Expat that the input has ended.
        const bool last = length == piece.size();
        const XML_Status status = XML_Parse(parser_, piece.data(), length, isFinal && last);
        if (handlerFailure_)
            std::rethrow_exception(std::exchange(handlerFailure_, nullptr));
        if (status == XML_STATUS_ERROR) {
            const XML_Error code = XML_GetErrorCode(parser_);
            error_ = XmlError(QString::fromLatin1(XML_ErrorString(code)),
                              qint64(XML_GetCurrentLineNumber(parser_)),
                              qint64(XML_GetCurrentColumnNumber(parser_)),
                              qint64(XML_GetCurrentByteIndex(parser_)));
            return false;
        }
        piece = piece.sliced(length);
    } while (!piece.isEmpty());
    return true;
}

XmlReader::Status XmlReader::ParseBuffer(QByteArrayView data, bool finalBlock) {
    Reset();
    return Feed(data, finalBlock) ? Status::Ok : Status::ParseFailed;
}

XmlReader::Status XmlReader::ParseFile(const QString& path, bool finalBlock) {
    Reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = XmlError(path + QStringLiteral(": ") + file.errorString());
        return Status::OpenFailed;
    }
    std::vector<char> block(static_cast<size_t>(blockSize_));
    for (;;) {
        const qint64 n = file.read(block.data(), blockSize_);
        if (n < 0) {
            error_ = XmlError(path + QStringLiteral(": ") + file.errorString());
            return Status::ParseFailed;
        }
        // With 2047-byte blocks, a 4094-byte file takes two reads, and atEnd marks the second as
        // last. An empty file returns n == 0 and gets an empty final feed.
        const bool last = n == 0 || file.atEnd();
        if (!Feed(QByteArrayView(block.data(), n), finalBlock && last))
            return Status::ParseFailed;
        if (last)
            return Status::Ok;
    }
}

} // namespace lk
